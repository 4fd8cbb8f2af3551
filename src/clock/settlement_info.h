// The settlement information of blocks and tranches: the balance at settlement, the interest
// accrued by then, and per tranche its factor, coupon and days accrued at settlement. It is
// computed when the update files have been read, and again whenever the coupons change.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The block's balance at settlement: its current balance, which once the update files are read
// is the balance of the latest update, the one a settling buyer receives. Kept in blk_settle_bal.
double cm_calc_block_settle_bal(cmop deal, blkp block);

// The interest the block has accrued at settlement: settlement balance x current coupon (percent)
// x the days accrued (b_days_accrued) over the year denominator of the block's day count for
// that accrual. Kept in blk_accr_int.
double cm_calc_block_accr_int(cmop deal, blkp block);

// The tranche's settlement information from its blocks (whose settlement balances must be
// computed): t_settle_factor the settlement balance (over the links' principal shares) over the
// original balance, 0 when that is below 0.0005; t_settle_coupon the coupon of the current
// period (cm_calc_tranche_coupon); the days accrued from the tranche's settlement clock.
void cm_calc_tranche_settle_info(cmop deal, trp tranche);

// Recomputes every block's settlement clock, settlement balance and accrued interest, then every
// tranche's settlement clock and settlement information, for the deal's settlement date. A deal
// without a settlement date or without a known anchor has no settlement information: nothing is
// computed. `flag` (1 for every caller) is not read.
void cm_recalc_coupons_info(cmop deal, int32_t flag);
