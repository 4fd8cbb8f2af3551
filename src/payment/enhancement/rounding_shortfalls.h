// Small remainders after the payment rules: interest shortfalls and writedowns whose total for
// the period is below the deal's WATERFALL_CASH_ROUNDING tolerance are treated as paid, and the
// credit enhancements that cover a block's roundings pay the block's principal out of their funds.
//
// Field readings: a block's interest shortfall of the period and carried are its current and
// accumulated INTEREST shortfalls; its writedowns of the period and to date are blk_wd_period and
// blk_writedown, the second running total and the principal paid by credit are in its writedown
// run record; the block that funds a block's rounding cover is blk_rounding_source (9890: the
// enhancement has no shadow block).
#pragma once

#include "deal/record/deal.h"

// Interest shortfalls and writedowns of the period whose positive total is below the rounding
// tolerance are removed from the blocks as if paid, and the class trees are refreshed.
void cm_possible_rounding_shortfalls(cmop deal);
// Each block whose roundings an enhancement covers is paid its principal by credit out of the
// enhancement: its balance drops by the payout, which the funding block's balance takes.
void cm_payout_roundings(cmop deal);
