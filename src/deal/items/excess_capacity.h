// The deal's excess capacity, as the standardized variables ORIG_EXCESS_CAPACITY and
// EXCESS_CAPACITY give it.
#pragma once

#include <cstdint>

struct cmo;

// Modes of cm_get_excess_capacity.
constexpr int32_t CMO_EXCESS_CAPACITY_ORIG = 1;
constexpr int32_t CMO_EXCESS_CAPACITY_CURRENT = 4;

// The excess capacity of the mode. The standardized variables are not kept yet, so the call
// raises "Standardized variable value of ORIG_EXCESS_CAPACITY (or EXCESS_CAPACITY) is not
// supported yet" and gives 0 when that error comes back.
double cm_get_excess_capacity(cmo *deal, int32_t mode);
