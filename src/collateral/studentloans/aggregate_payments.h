// The group-level student-loan amounts: interest subsidy and special allowance that a group is
// owed as a whole, paid once the pools of the run have been added into their groups.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Indices of the group's student-loan vectors that take the aggregate payments
// (cmo_stl_vect_names).
constexpr int32_t CMO_STL_V_ISPPMT = 3;
constexpr int32_t CMO_STL_V_SAPPMT = 4;

// For every group marked with aggregate amounts, a non-zero pending subsidy goes into period 1
// of its ISPPMT vector and of its interest and cash flow, and a pending allowance likewise into
// SAPPMT, interest and cash flow. Returns 1 when any group had a pending amount (the group tree
// must then be refreshed up to period 1), else 0. The second argument is not read.
int32_t cm_pay_agg_stl_cfs(cmop deal, int32_t unused);
