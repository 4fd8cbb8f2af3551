// The additional amounts of a collateral group's master-trust fees (the ADDL_AMT formulas of
// MASTER_SERVICE_FEE and TRUSTEE_FEE), taken out of the groups' collections at the start of each
// period. In a ROOTLIST deal each group of the root list pays its own and group 0 carries their
// sums; otherwise group 0 pays its own.
//
// Field readings: the period's amounts are the fee records' addl_amt_value; a group holds
// collateral directly when its ground bit for collateral lines is set; the collection vectors the
// fees come out of are the group block's interest and cash-flow vectors.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The group's two additional amounts of the period from their formulas (0 without one, never
// negative).
void cm_calc_grp_masttrust_addl_fee(cmop deal, int32_t groupno);
// Takes the period's additional fees out of the groups' collections; with `reuse` the amounts of
// the period are not computed again and groups that hold collateral directly keep their cash.
void cm_calc_coll_masttrust_addl_fee(cmop deal, int32_t reuse);
