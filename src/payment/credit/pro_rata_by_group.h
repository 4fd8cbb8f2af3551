// The loss fraction of a class under a PRORATA_BY_GROUP class: how much of the parent's
// collateral a loss reaches when it falls on the member group the class belongs to, after the
// members' OC, the parent's subordinate amount and the deficits of other members have absorbed
// their part.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_PBG_COLL_BAL_MISMATCH[]; // class, group, two balances, the as-of

// The fraction for class K whose path passes the PRORATA_BY_GROUP class P through its child M,
// for the mode and loss L: the plain ratio of P's collateral over M's when P has a support
// balance or the loss is below 0.0005, or when M's group is no member (then *found is 0).
// *deficit receives the deficit allocated to M's group, *excess the loss beyond K's juniors.
double cm_prorata_by_group_loss_scale_frac(cmop deal, classp k, classp p, classp m, int32_t mode,
                                           double loss, int32_t *found, double *deficit,
                                           double *excess);
