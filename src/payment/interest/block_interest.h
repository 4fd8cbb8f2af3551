// Interest of a block for an accrual period: the business-day adjusted accrual end, and the
// interest at the block's rate on a balance, split at a rate reset inside the period.
//
// The block's day count is the day-count record of its current stage (30360 without one); the
// deal's forced day count of the run replaces it when set. Its accrual rate is the coupon of the
// period (blk_curcpn).
#pragma once

#include <cstdint>

#include "deal/items/block_interest_fields.h"
#include "deal/record/deal.h"

// The accrual end of the block's pay date in the date's month: that month with the block's pay
// day, less its delay in calendar days, adjusted by the business-day rule of its stage in force,
// and held at the deal's terminate date.
int32_t cm_get_bd_adj_accrue_enddate(cmop deal, blkp block, int32_t date);

// The rate-reset split of a block floating with reset dates (nothing for other blocks) for the
// accrual from `start` to `end` of the pay date: the record's period is that of the pay date's
// month; the reset date is the one of that period on the block's reset grid, else of the next
// period (the anchor date plus the months from the first reset period), and is kept, with the
// days on either side of it by the day count `dc`, only when it falls on or after the start and
// before the end.
void cm_setup_block_int_reset_addl_info(cmop deal, blkp block, int32_t paydate, int32_t start,
                                        int32_t end, const daycount *dc);

// balance x rate x 0.01 x days over the year denominator of the block's day count for the period
// (for ACTUALACTUAL at the business-day adjusted accrual end, else at `end`). With a reset in the
// period the days before it (kept between 0 and `days`) run at `old_rate` and the rest at the
// rate; the record then keeps the old rate and those days. `whole_old` (may be NULL) gets the
// whole period's interest: at the old rate with a reset, else the interest itself.
double cmo_calc_block_interest(cmop deal, blkp block, cmo_rate_reset *reset, double old_rate,
                               double *whole_old, double balance, int32_t days, int32_t end,
                               int32_t period);
