// The pass-through deal of an agency pool: a deal with an MBSPOOL code of 2 or more has no
// collateral section; its one pool comes from agency data for the deal's month and its first
// tranche and block pass the pool's cash through (balances, weighted coupon, day count and
// business days, final pay date, floating coupon of adjustable pools, factors).
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Loads the deal's pool for its update-file month (the settlement month without one) when the
// month loaded last differs, or with `reload` 1 when the deal has a paid-down date, and fills
// the first tranche and block from it. `reload` 0 is the pre-parse of agency deals: a paid-down
// deal then keeps no pools.
void cm_pars_mbspool(cmop deal, int32_t reload);

// The deal's delay, pay day and delay offset from an agency delay of `delay` days (for the
// GNMA, FNMA, FHLMC, GNM2 and FHEY families); in every case the first block is dated at the
// first day of the deal's data month and takes the deal's delay offset.
void cm_adjust_mbs_delay_info(cmop deal, int32_t delay);

// Gives a block without a coupon formula the pass-through floating coupon "(COLL_NETRATE);":
// the block floats with one coupon step capped at 999.0 and floored at 0.
void cm_mbspool_float_blkcoupon(cmop deal, blkp block);
