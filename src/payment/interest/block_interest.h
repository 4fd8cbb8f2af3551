// Interest of a block for an accrual period: the business-day adjusted accrual end, and the
// interest at the block's rate on a balance, split at a rate reset inside the period.
//
// The block's day count is the day-count record of its current stage (30360 without one); the
// deal's forced day count of the run replaces it when set. Its accrual rate is the coupon of the
// period (blk_curcpn).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// A rate reset inside the accrual period of a block that floats with reset dates.
struct cmo_rate_reset {
  int32_t rr_anchor_date = 0; // yyyymmdd the reset grid counts from
  int32_t rr_period = 0;      // the period the record was set up for
  int32_t rr_reset_date = 0;  // yyyymmdd of the reset inside the period; 0 none
  int32_t rr_days_before = 0; // accrual days before the reset
  int32_t rr_days_after = 0;  // and after it
  int32_t rr_days_old = 0;    // days taken at the old rate
  double rr_old_rate = 0.0;   // the rate before the reset
};

// The accrual end of the block's pay date in the date's month: that month with the block's pay
// day, less its delay in calendar days, adjusted by the business-day rule of its stage in force,
// and held at the deal's terminate date.
int32_t cm_get_bd_adj_accrue_enddate(cmop deal, blkp block, int32_t date);

// balance x rate x 0.01 x days over the year denominator of the block's day count for the period
// (for ACTUALACTUAL at the business-day adjusted accrual end, else at `end`). With a reset in the
// period the days before it (kept between 0 and `days`) run at `old_rate` and the rest at the
// rate; the record then keeps the old rate and those days. `whole_old` (may be NULL) gets the
// whole period's interest: at the old rate with a reset, else the interest itself.
double cmo_calc_block_interest(cmop deal, blkp block, cmo_rate_reset *reset, double old_rate,
                               double *whole_old, double balance, int32_t days, int32_t end,
                               int32_t period);
