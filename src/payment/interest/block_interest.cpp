// Interest of a block for an accrual period (see payment/interest/block_interest.h).
#include "payment/interest/block_interest.h"

#include <algorithm>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "payment/interest/block_coupons.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/payday_date.h"

namespace {

// Computes a block's accrual end and its interest for the period, splitting the days where the
// rate resets. The split travels in a cmo_rate_reset record: the setup function fills the block's
// own, and the interest function takes one by pointer, reads its reset date and days before, and
// writes back the old rate and the days charged at it. A block's record must therefore be set up
// before it is passed for interest.
const daycount *block_daycount(const block *b) { return b->blk_cur_stage->stage_daycount.get(); }

// A negative delay counts as none, so subtracting it cannot move the accrual end later.
int32_t delay_days(const block *b) { return b->blk_delay > 0 ? b->blk_delay : 0; }

// The block's pay day in the date's month: the stage's, or the deal's pay-rule day for a block
// that pays at the pay-rule dates.
int32_t pay_day(cmop deal, blkp b, int32_t date) {
  if (b->blk_pay_at_payrule_dates)
    return cm_get_block_paydd(deal, b, cm_deal_paydate_to_curper(deal, date));
  return b->blk_cur_stage->stage_payday > 0 ? b->blk_cur_stage->stage_payday : b->b_payday;
}

} // namespace

int32_t cm_get_bd_adj_accrue_enddate(cmop deal, blkp block, int32_t date) {
  // Pay day 25 with a delay of 24 gives the 1st of the month, before any business-day adjustment.
  const int32_t unadjusted =
      add_yyyymmdd_cal(cm_date_with_payday(date, pay_day(deal, block, date)), -delay_days(block));
  const int32_t end = cm_adjust_block_bday(deal, block, unadjusted);
  const int32_t terminate = deal->clock.terminate_date;
  return terminate > 0 && terminate < end ? cmo_adjust_terminate_date(deal, end, unadjusted) : end;
}

void cm_setup_block_int_reset_addl_info(cmop deal, blkp block, int32_t paydate, int32_t start,
                                        int32_t end, const daycount *dc) {
  if (block->blk_float != 2 || !block->blk_reset_dates) return;
  cmo_rate_reset &r = block->b_rate_reset;
  // Cleared first, so an early return below leaves a date under 1, which the interest calculation
  // takes as no split.
  r.rr_reset_date = 0;
  r.rr_anchor_date = block->blk_reset_dates->date;
  const int32_t p = cm_deal_paydate_to_curper(deal, cm_date_with_payday(paydate, deal->deal_payday));
  r.rr_period = p;
  const int32_t first = cm_block_first_reset_per(block);
  int32_t reset = 0;
  // With anchor 20240115, first reset period 3 and p = 6, the reset is three months on, 20240415.
  if (cm_is_block_reset_per(deal, block, p))
    reset = addmo_yyyymmdd(r.rr_anchor_date, p - first);
  else if (cm_is_block_reset_per(deal, block, p + 1))
    reset = addmo_yyyymmdd(r.rr_anchor_date, p + 1 - first);
  // A reset on the start is kept; one on the end is not. A reset still 0 fails the first test.
  if (reset < start || reset >= end) return;
  const daycount *forced = deal->conv.forced_dc.get();
  r.rr_reset_date = reset;
  r.rr_days_before = cm_daycount(dc, forced, p, reset, start);
  r.rr_days_after = cm_daycount(dc, forced, p, end, reset);
}

double cmo_calc_block_interest(cmop deal, blkp block, cmo_rate_reset *reset, double old_rate,
                               double *whole_old, double balance, int32_t days, int32_t end,
                               int32_t period) {
  const daycount *dc = block_daycount(block);
  const daycount *forced = deal->conv.forced_dc.get();
  const int32_t denom_end = cm_daycount_method(dc, forced, period) == DC_ACTUALACTUAL
                                ? cm_get_bd_adj_accrue_enddate(deal, block, end)
                                : end;
  const double denom = cmo_daycount_denom(deal, dc, forced, period, denom_end, days);
  const double rate = block->blk_curcpn;
  double interest = balance * rate * 0.01 * days;
  double whole = interest;
  if (reset && reset->rr_reset_date >= 1) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires.
    const int32_t d = std::clamp(reset->rr_days_before, 0, std::max(days, 0));
    // For 1,000,000 at 5 then 6 over 30 days with d = 10: 10,000 x (50 + 120) = 1,700,000, or
    // 4,722.22 over a denominator of 360.
    interest = balance * 0.01 * (old_rate * d + rate * (days - d));
    whole = balance * 0.01 * old_rate * days;
    reset->rr_old_rate = old_rate;
    reset->rr_days_old = d;
  }
  if (whole_old) *whole_old = whole / denom;
  return interest / denom;
}
