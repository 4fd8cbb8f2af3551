// Interest on balances reduced between interest payment dates: a block declared
// ACCRUE_ON_NONPAY_BALRED earns, at the end of each period's rules in a month it pays no
// interest, interest on the principal it was paid down by since the period before; the interest
// accrues on the block and is paid with its next interest.
//
// Field readings: the block's mode (balred_mode) is blk_nonpay_balred, its last interest
// payment date blk_last_intpay_date, the previous balance prevbal blk_begbal, the running total
// balred_int_accum b_balred_int_accum; the last reduction measured (balred_last_x) is the
// period run's, which the block earnings take as their one-shot balance.
#pragma once

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Every block of the deal in list order.
void cm_calc_pb_optimal_intpay_on_reduced_bal(cmop deal);
// One block: nothing unless it has a reduced-balance mode, its tranche is of kind 2 or it paid
// interest in this month; nothing for a reduction within 0.005. PAY_INT_ON_NONPAY_BALRED
// blocks stop with "... is not supported yet".
void cm_recalc_pb_optimal_intpay_on_reduced_bal(cmop deal, blkp block);
