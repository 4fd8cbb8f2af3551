// A block's dates on the deal clock: pay days, pay periods, interest pay dates,
// accrual starts, index-need dates and business-day-adjusted pay dates.
#include "clock/block_dates.h"

#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "parser/front/expr_eval.h"
#include "util/business_days.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/payday_date.h"

namespace {

// Enough periods for any block's schedule (100 years of months).
constexpr int32_t kMaxPeriodWalk = 1200;
// An interest-pay-when value at or below this counts as false.
constexpr double kIntpayWhenEpsilon = 1e-5;

int32_t with_day(int32_t date, int32_t day) {
  // Dividing and multiplying by 100 drops the old day. The sum need not be a calendar date
  // (20240215 with day 31 gives 20240231), so it goes through the validity conversion before
  // anyone uses it.
  return conv_to_valid_yyyymmdd(date / 100 * 100 + day);
}

// The block's date of a period: the period's month with the block's pay day.
int32_t block_date_of_period(cmop deal, blkp block, int32_t period) {
  return with_day(cm_curper_to_deal_paymonth(deal, period),
                  cm_get_block_paydd(deal, block, period));
}

// The first pay period of a stage: its own, else the block's (set by the block clock set-up),
// else the period of the base stage's first pay date, else the deal's first pay period.
int32_t first_pay_per_of(cmop deal, blkp block, stagep s) {
  if (s->stage_first_pay_per != 0) return s->stage_first_pay_per;
  if (block->b_first_pay_per != 0) return block->b_first_pay_per;
  if (block->blk_base_stage.stage_nextpay > 0)
    return cm_deal_paydate_to_curper(deal, block->blk_base_stage.stage_nextpay);
  return deal->clock.first_pay_per;
}

// The INTPAY_WHEN condition at a period. The value cached at the start of the current period
// stands for that period only (re-evaluating it in mid-period could see the period's own
// payments); any other period is asked of the expression with the clock moved there.
bool intpay_when_holds(cmop deal, blkp block, int32_t period, bool cache_valid = true) {
  // A block without the expression never pays for this reason, whatever its cached value holds.
  if (!block->blk_intpay_when_expr) return false;
  if (cache_valid && period == deal->curper) return block->blk_intpay_when_val > kIntpayWhenEpsilon;
  return cm_block_intpay_when_at(deal, block, period) != 0;
}

// Whether the block pays interest in the period for a reason other than its nominal pay periods;
// the INTPAY_WHEN value cached for `curper` is read only when `cache_valid` says a period start
// has set it.
bool forced_in_per(cmop deal, blkp block, int32_t period, int32_t optredeem_bit, bool cache_valid) {
  return intpay_when_holds(deal, block, period, cache_valid) ||
         cm_all_blocks_int_per(deal, period, optredeem_bit) != 0;
}

bool pays_int_in_per(cmop deal, blkp block, int32_t period, int32_t nominal_only,
                     int32_t optredeem_bit, bool cache_valid) {
  // The nominal schedule is asked first, so the expression and the deal-wide conditions are
  // evaluated only for a period the schedule leaves out, and not at all when the caller wants
  // nominal periods only.
  if (cm_is_block_nominal_pay_per(deal, block, period)) return true;
  return !nominal_only && forced_in_per(deal, block, period, optredeem_bit, cache_valid);
}

// The first period from the date's period in which the block pays interest.
int32_t next_int_period(cmop deal, blkp block, int32_t date, int32_t nominal_only,
                        bool cache_valid) {
  // The date's own period is the first candidate, so a date in a paying period yields that same
  // period. The walk is bounded because an INTPAY_WHEN condition may never come true; it then ends
  // 1200 periods after the start and returns that period.
  int32_t period = cm_deal_paydate_to_curper(deal, date);
  for (int32_t step = 0; step < kMaxPeriodWalk; ++step, ++period)
    if (pays_int_in_per(deal, block, period, nominal_only, CMO_OPTREDEEM_INT_BIT, cache_valid))
      break;
  return period;
}

} // namespace

// Frequencies of 0 and 1 both mean every period. The result is at least 1, so callers can divide
// by it or step back by it.
int32_t cm_stage_interval(const stage &s) { return s.stage_freq > 1 ? s.stage_freq : 1; }

// Makes a stage the block's current one for the lifetime of the scope. The three old values are
// saved by the initialisers before the body overwrites them. The business-day record is borrowed
// from the stage, so the stage must outlive the scope.
cm_block_stage_scope::cm_block_stage_scope(blkp block, stagep s)
    : block_(block), stage_(block->blk_cur_stage), busday_(block->blk_cur_busday),
      freq_(block->blk_cur_freq) {
  block->blk_cur_stage = s;
  block->blk_cur_busday = s->stage_busday.get();
  // A stage without a frequency of its own leaves the block's current frequency in force.
  if (s->stage_freq > 0) block->blk_cur_freq = s->stage_freq;
}

// Puts back the values saved on entry on every way out, early returns included. Nested scopes on
// one block unwind in reverse order, so the outermost one restores the original state.
cm_block_stage_scope::~cm_block_stage_scope() {
  block_->blk_cur_stage = stage_;
  block_->blk_cur_busday = busday_;
  block_->blk_cur_freq = freq_;
}

int32_t cm_get_block_paydd(cmop deal, blkp block, int32_t period) {
  if (block->blk_pay_at_payrule_dates) return cm_get_deal_paydd(deal, period);
  // The stage has to be found by date while the block's own pay day is still unknown, so the
  // deal's pay date of the period stands in for it.
  const int32_t paydate = cm_curper_to_deal_paydate(deal, period);
  cm_block_stage_scope scope(block, cm_block_stage_in_force(deal, block, paydate));
  const int32_t day = block->blk_cur_stage->stage_payday;
  return day > 0 ? day : cm_get_deal_paydd(deal, period);
}

int32_t cm_is_block_nominal_pay_per(cmop deal, blkp block, int32_t period) {
  if (block->blk_pay_at_payrule_dates) return cm_is_payrule_per(deal, period, nullptr);
  stagep s = cm_block_stage_in_force(deal, block, cm_curper_to_deal_paydate(deal, period));
  const int32_t first = first_pay_per_of(deal, block, s);
  if (period < first) return 0;
  const int32_t freq = cm_stage_interval(*s);
  if (freq < 2) return 1;
  // The cycle is counted from the stage's anchor period if it has one, else from the first pay
  // period. With first period 5, frequency 3 and no anchor, periods 5, 8 and 11 pay. With an
  // anchor of 7, periods 7 and 10 pay, while period 5 has a gap of -2 and does not.
  const int32_t from = s->stage_anchor_per != 0 ? s->stage_anchor_per : first;
  const int32_t gap = period - from;
  return gap % freq == 0 ? 1 : 0;
}

int32_t cm_block_pays_int_in_per(cmop deal, blkp block, int32_t period, int32_t nominal_only,
                                 int32_t optredeem_bit) {
  // Trusts the cached INTPAY_WHEN value for the current period, so a caller must come after the
  // period start that sets it.
  return pays_int_in_per(deal, block, period, nominal_only, optredeem_bit, true) ? 1 : 0;
}

int32_t cm_block_pays_int_at(cmop deal, blkp block, int32_t period, int32_t optredeem_bit) {
  // Evaluates the expression even for the current period, which makes it usable before the period
  // start has filled the cache.
  return pays_int_in_per(deal, block, period, 0, optredeem_bit, false) ? 1 : 0;
}

int32_t cm_block_int_forced_at(cmop deal, blkp block, int32_t period, int32_t optredeem_bit) {
  // Reports the forcing reasons alone: the nominal schedule is not consulted, so a period that is
  // both nominal and forced still gives 1.
  return forced_in_per(deal, block, period, optredeem_bit, false) ? 1 : 0;
}

int32_t cm_block_intpay_when_at(cmop deal, blkp block, int32_t period) {
  if (!block->blk_intpay_when_expr) return 0;
  // Values up to 1e-5, negative ones included, count as false, so rounding noise in the expression
  // does not trigger a payment.
  return cm_force_curper_eval_expr(deal, period, block->blk_intpay_when_expr) > kIntpayWhenEpsilon
             ? 1
             : 0;
}

int32_t cm_all_blocks_int_per(cmop deal, int32_t period, int32_t optredeem_bit) {
  const cmo_clock &c = deal->clock;
  if (c.pay_every_per_date == CMO_ALL_PERIODS_DATE || c.deal_paiddown_date == CMO_ALL_PERIODS_DATE)
    return 1;
  if (c.pay_every_per_date > 0 || c.deal_paiddown_date > 0) {
    // Both dates are open-ended: every period whose deal pay date falls on or after one of them
    // pays.
    const int32_t paydate = cm_curper_to_deal_paydate(deal, period);
    if (c.pay_every_per_date > 0 && paydate >= c.pay_every_per_date) return 1;
    if (c.deal_paiddown_date > 0 && paydate >= c.deal_paiddown_date) return 1;
  }
  // Termination and optional redemption, unlike the dates above, force only the one period they
  // name.
  if ((c.terminate_per > 0 && period == c.terminate_per) ||
      (c.orig_terminate_per > 0 && period == c.orig_terminate_per))
    return 1;
  // The redemption counts only if its flags share a bit with the caller's mask, so the same period
  // can answer differently for different callers.
  if (c.optredeem_per > 0 && period == c.optredeem_per && (c.optredeem_flags & optredeem_bit))
    return 1;
  return 0;
}

int32_t cmo_blk_paydate_to_int_paydate(cmop deal, blkp block, int32_t date, int32_t nominal_only,
                                       int32_t, int32_t) {
  return block_date_of_period(deal, block, next_int_period(deal, block, date, nominal_only, true));
}

int32_t cm_blk_paydate_to_int_paydate_evaluated(cmop deal, blkp block, int32_t date) {
  return block_date_of_period(deal, block, next_int_period(deal, block, date, 0, false));
}

int32_t cm_blk_paydate_to_prev_int_paydate(cmop deal, blkp block, int32_t paydate) {
  // Starting one period back keeps the paydate's own period from being returned. Only nominal
  // periods are tested, so an interest date forced by INTPAY_WHEN or a redemption is not found
  // here.
  int32_t period = cm_deal_paydate_to_curper(deal, paydate) - 1;
  const int32_t first =
      first_pay_per_of(deal, block, cm_block_stage_in_force(deal, block, paydate));
  for (int32_t step = 0; step < kMaxPeriodWalk && period >= first; ++step, --period)
    if (cm_is_block_nominal_pay_per(deal, block, period))
      return block_date_of_period(deal, block, period);
  // Before the first pay period: the first pay date one pay period earlier.
  stagep base = &block->blk_base_stage;
  const int32_t first_date = block_date_of_period(deal, block, first);
  // With a first pay date of 20240525 and a base stage interval of 3, the result is 20240225. The
  // day is set again because the month step can land in a shorter month.
  return with_day(addmo_yyyymmdd(first_date, -cm_stage_interval(*base)), first_date % 100);
}

// Moves the accrual start to the current period's pay date for the INTPAY_WHEN blocks that pay in
// it. The test reads the cached condition, so this must run after the period start has set it and
// before the clock advances.
void cm_move_intpay_when_accr_starts(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_intpay_when_expr &&
        cm_block_pays_int_in_per(deal, b, deal->curper, 0, CMO_OPTREDEEM_INT_BIT))
      b->b_accr_start_date = block_date_of_period(deal, b, deal->curper);
}

void cm_reset_intpay_when_accr_starts(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_intpay_when_expr) b->b_accr_start_date = 0;
}

int32_t cm_blk_paydate_to_accr_start_date(cmop deal, blkp block, int32_t paydate,
                                          int32_t bd_adjusted, int32_t with_stage) {
  const int32_t first_date =
      block->b_first_paydate ? block->b_first_paydate : block->blk_base_stage.stage_nextpay;
  // The dated date serves up to and including the first pay date; without a positive dated date
  // and first date, the start is derived from the previous pay date instead.
  if (block->blk_dated_date > 0 && first_date > 0 && paydate <= first_date)
    return block->blk_dated_date;
  const int32_t prev = cm_blk_paydate_to_prev_int_paydate(deal, block, paydate);
  if (block->blk_delay > 0) {
    // The delay is taken off the previous pay date: 20240225 with a delay of 24 days starts on
    // 20240201. Such a block is adjusted by its accrual business-day record, not by the stage's.
    const int32_t start = add_yyyymmdd_cal(prev, -block->blk_delay);
    if (!bd_adjusted || !block->blk_accrual_busday_cur ||
        block->blk_accrual_busday_cur->convention <= BD_NONE)
      return start;
    return cmo_adjust_bday(deal, start, block->blk_accrual_busday_cur, deal->conv.forced_bd.get(),
                           block->blk_base_stage.stage_daycount.get(), deal->conv.forced_dc.get());
  }
  if (!bd_adjusted) return prev;
  stagep s = with_stage ? cm_block_stage_in_force(deal, block, prev) : block->blk_cur_stage;
  // The scope installs the chosen stage's business-day record, which the next test and the
  // adjustment read.
  cm_block_stage_scope scope(block, s);
  if (!block->blk_cur_busday || block->blk_cur_busday->convention <= BD_NONE) return prev;
  return cmo_adjust_bday(deal, prev, block->blk_cur_busday, deal->conv.forced_bd.get(),
                         s->stage_daycount.get(), deal->conv.forced_dc.get());
}

int32_t cm_blk_paydate_to_idx_need_date(cmop deal, blkp block, int32_t paydate, int32_t bd_adjusted,
                                        int32_t with_stage, int32_t) {
  const int32_t start =
      cm_blk_paydate_to_accr_start_date(deal, block, paydate, bd_adjusted, with_stage);
  const deal_clock_info *seg =
      cm_get_deal_clock_info(deal, cm_deal_paydate_to_curper(deal, paydate));
  // An offset of 1 leaves the month alone; an offset of 2 takes a start of 20240601 to 20240501.
  // The clock segment is that of the pay date, not of the accrual start.
  return addmo_yyyymmdd_valid(start, -(seg->dci_idx_deal_offset - 1));
}

void cm_set_blk_idx_need_dates(cmop deal, blkp block, int32_t date) {
  cmo_clock &c = deal->clock;
  c.idx_need_date =
      cm_blk_paydate_to_idx_need_date(deal, block, cm_date_with_payday(date, block->b_payday), 1, 0);
  // The second date is refreshed only when the deal uses index lags and some block pays less often
  // than every period; otherwise the earlier value stays.
  if (deal->items.uses_index_lags && c.max_block_freq > 1) {
    const int32_t next = cmo_blk_paydate_to_int_paydate(deal, block, date, 1);
    c.idx_need_date2 =
        cm_blk_paydate_to_idx_need_date(deal, block, cm_date_with_payday(next, block->b_payday), 0, 1);
  }
}

int32_t cm_blk_curdate_to_idx_need_curper(cmop deal, blkp block) {
  const cmo_clock &c = deal->clock;
  // A block paying every period and past its first pay period needs no date arithmetic: period 10
  // with a reset offset of 0 and a deal offset of 2 gives 9.
  if (block->blk_cur_freq < 2 && deal->curper > block->b_first_pay_per && c.last_payrule_freq < 2) {
    const int32_t offset = cm_get_deal_clock_info(deal, deal->curper)->dci_idx_deal_offset;
    return deal->curper - block->blk_reset_offset - offset + 1;
  }
  return cm_deal_paydate_to_curper(
      deal, cm_blk_paydate_to_idx_need_date(deal, block, deal->curdate, 0, 0));
}

int32_t cmo_blk_date_to_bd_adj_paydate(cmop deal, blkp block, int32_t date) {
  const int32_t period = cm_month_to_curper(deal, date);
  const int32_t paydate = with_day(date, cm_get_block_paydd(deal, block, period));
  cm_block_stage_scope scope(block, cm_block_stage_in_force(deal, block, paydate));
  businessday *rec = block->blk_cur_busday;
  // Days up to 28 exist in every month, so without a convention they can be returned as they are;
  // later days go through the adjustment even then.
  if ((!rec || rec->convention <= BD_NONE) && paydate % 100 < 29) return paydate;
  return cmo_adjust_bday(deal, paydate, rec, deal->conv.forced_bd.get(),
                         block->blk_cur_stage->stage_daycount.get(), deal->conv.forced_dc.get());
}

// Unlike the function above, this keeps the day it is given and picks the stage in force on that
// very date.
int32_t cm_adjust_block_bday(cmop deal, blkp block, int32_t date) {
  cm_block_stage_scope scope(block, cm_block_stage_in_force(deal, block, date));
  businessday *rec = block->blk_cur_busday;
  if ((!rec || rec->convention <= BD_NONE) && date % 100 < 29) return date;
  return cmo_adjust_bday(deal, date, rec, deal->conv.forced_bd.get(),
                         block->blk_cur_stage->stage_daycount.get(), deal->conv.forced_dc.get());
}
