// The excess-servicing (XRS) sums of a group's weighted-average pool: how the group's pools
// split their interest over the group's rate bands, and how much of their rate lies above the
// group's interest-only threshold (the WACIO strip).
//
// An ordinary group with rate bands adds, for each band i, the pool's balance x its fraction of
// band i and that times its gross rate; its threshold is the rate of its last band. Any other
// group's threshold is its XRS_IO_RATE. Then the interest share of the balance (x the interest
// percentage / 100) adds the pool's excess over the threshold, e = its net rate (the rate before
// modification when USE_UNMODIFIED_NETRATE_FOR_XRS_WAC_IO is set) less the group's
// XRS_COLL_STRIP, when e is above the threshold: balance x (e - threshold), and that times the
// gross rate. The group's band coupons and WACIO weight and coupon come from these sums.
//
// A pool of a banded group without strip fractions is left out, with the level-1 error
// "CM_ACCUM_XRS_WAC: pi_xrs_frac not allocated" (none for a pseudo pool).
#pragma once

#include <cstdint>

#include "collateral/clustering/pool_accumulator.h"
#include "deal/items/group_record.h"

extern const char CM_MSG_XRS_FRAC_MISSING[]; // "CM_ACCUM_XRS_WAC: pi_xrs_frac not allocated"

// True when the group's pools feed the excess-servicing sums: an ordinary group with bands, or
// a group with a positive XRS_IO_RATE.
bool cm_group_accums_xrs(const group *g);
// Adds the pool into the group's excess-servicing sums.
void cm_accum_xrs_wac(cmop deal, pool *pip, int32_t groupno, pclp acc);
