// The coupon of a tranche from the coupons of its blocks.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Modes of cm_calc_tranche_coupon, each with the one variant it is asked with.
enum : int32_t {
  CMO_TRCPN_KNOWN = 0,       // variant 1: the coupon known at the block's current pay date
  CMO_TRCPN_NOW = 2,         // variant 2: the coupon computed now (the stage in force)
  CMO_TRCPN_PERIOD = 4,      // variant 0: the coupon of the current period
  CMO_TRCPN_NOTIONAL_CDU = 6, // variant 0: a notional tranche's coupon in an update distribution
};

// The tranche's coupon: the average of its blocks' coupons weighted by the interest each carries
// (balance times the link's interest share). The block coupon of each mode: KNOWN the coupon as
// known at its reset (blk_known_coupon), NOW the coupon of the stage in force (the block's
// coupon, blk_curcpn, while the stage holds none: a fixed coupon before any run), PERIOD and
// NOTIONAL_CDU the current period's coupon (blk_curcpn). The weights are the current balances
// (the notional balance of a notional block under NOTIONAL_CDU); when they add up to nothing
// (a paid-down tranche) the original balances are used, and when those add up to nothing too
// the first block's coupon is the tranche's. A tranche without blocks keeps t_coupon. Any other
// mode or variant raises "Tranche coupon mode <m> variant <v> is not supported yet" and gives 0.
// The two trailing arguments are not read.
double cm_calc_tranche_coupon(cmop deal, trp tranche, int32_t mode, int32_t variant,
                              int32_t unused1 = 0, int32_t unused2 = 0);
