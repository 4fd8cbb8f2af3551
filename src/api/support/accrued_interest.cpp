// The payment periods of a tranche and the interest it has accrued at settlement.
#include "api/support/accrued_interest.h"

#include <algorithm>

#include "api/ocmo.h"
#include "payment/interest/block_earnings.h"
#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "deal/items/credit_support.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

namespace {

// The last day of a month that every month has: later days are moved to a business day.
constexpr int32_t kSafeDayOfMonth = 28;

// Tranche kinds whose blocks do not carry the tranche's interest: the credit enhancements
// (5 reserve fund, 6 letter of credit, 7 financial guaranty) and the expenses.
bool carries_no_interest(const block *b) {
  return b->blk_tr_kind == CMO_TK_CREDIT || b->blk_tr_kind == CMO_TK_CREDIT + 1 ||
         b->blk_tr_kind == CMO_TK_CREDIT + 2 || b->blk_tr_kind == CMO_TK_EXPENSE;
}

int32_t pay_freq(const block *b) {
  const int32_t freq = b->blk_cur_stage->stage_freq;
  return freq > 0 ? freq : b->blk_cur_freq;
}

// Rule 1: the block's own pay schedule.
bool on_schedule(cmop deal, blkp b, int32_t period) {
  if (b->blk_pay_at_payrule_dates) return cm_is_block_nominal_pay_per(deal, b, period) != 0;
  if (period < b->b_first_pay_per) return false;
  const int32_t freq = pay_freq(b);
  return freq < 2 || (period - b->b_first_pay_per) % freq == 0;
}

// Rules 3 and 4: the deal pays every period from a date on, or in its special periods.
bool deal_forces_payment(cmop deal, int32_t period) {
  const cmo_clock &c = deal->clock;
  if (c.pay_every_per_date == CMO_ALL_PERIODS_DATE) return true;
  if (c.pay_every_per_date > 0 && cm_curper_to_deal_paydate(deal, period) >= c.pay_every_per_date)
    return true;
  if (c.terminate_per > 0 && period == c.terminate_per) return true;
  return c.optredeem_per > 0 && period == c.optredeem_per &&
         (c.optredeem_flags & CMO_OPTREDEEM_INT_BIT) != 0;
}

// Rule 5, for a block with an interest condition: the tranche was paid interest in the period,
// else the period is the one of the block's pay date at settlement.
bool stored_interest_paid(cmop deal, trp t, blkp b, int32_t period) {
  cm_read_tranche_extended(deal, t->t_trno, period, 1.0, 0);
  if (deal->store.dskio_rec[DSKIOFLD_INTEREST] > 0.0) return true;
  return b->b_settle_paydate > 0 && period == cm_deal_paydate_to_curper(deal, b->b_settle_paydate);
}

// The block that carries the tranche's interest: its first block of a kind that carries
// interest, else its last block; NULL without blocks (or when a block error comes back).
blkp interest_block(cmop deal, trp t) {
  blkp last = nullptr;
  for (const trblk *link = t->t_blocks; link; link = link->next) {
    blkp b = cm_trblk_block(deal, link);
    if (!b) return nullptr;
    if (!carries_no_interest(b)) return b;
    last = b;
  }
  return last;
}

// The first payment period from `from` up to the run's last period; 0 when there is none.
int32_t next_pay_period(cmop deal, trp t, int32_t from) {
  for (int32_t p = std::max(from, 1); p <= deal->clock.endper; ++p)
    if (cm_is_tr_pay_period(deal, t, p)) return p;
  return 0;
}

// The first payment period below `from`, going down to 0.
int32_t previous_pay_period(cmop deal, trp t, int32_t from) {
  int32_t p = from;
  while (p > 0 && !cm_is_tr_pay_period(deal, t, p)) --p;
  return p;
}

bool stats_force_conventions(cmop deal) {
  return deal->conv.stats_forced_dc || deal->conv.stats_forced_bd;
}

// The day-count and business-day settings forced on the accrual: the statistics' once the
// handle's statistics have run, else the cash flows'.
bool statistics_stage(cmop deal) { return deal->ocmop && deal->ocmop->ocmo_run_stage >= 5; }
const daycount *forced_daycount(cmop deal) {
  return statistics_stage(deal) ? deal->conv.stats_forced_dc.get() : deal->conv.forced_dc.get();
}
const businessday *forced_busday(cmop deal) {
  return statistics_stage(deal) ? deal->conv.stats_forced_bd.get() : deal->conv.forced_bd.get();
}

// The days accrued at settlement for a block whose accrual starts at its previous payment date
// rather than at the period the clock set-up counted (pay-rule dates, an interest condition or
// statistics that force their conventions): counted again from that start and stored in the
// block and the tranche.
void recount_days_accrued(cmop deal, trp t, blkp b) {
  const int32_t prev = previous_pay_period(deal, t, static_cast<int32_t>(
                                                       cm_tranche_marks(deal, t).first_payper) - 1);
  int32_t start = b->blk_dated_date;
  if (prev >= b->b_first_pay_per) {
    const int32_t paydate = cm_curper_to_deal_paydate(deal, prev);
    const int32_t day = b->blk_pay_at_payrule_dates ? cm_get_block_paydd(deal, b, prev) : b->b_payday;
    const int32_t prev_paydate = paydate / 100 * 100 + day;
    start = b->blk_delay > 0 ? add_yyyymmdd_valid(prev_paydate, -b->blk_delay) : prev_paydate;
    businessday *bday = b->blk_cur_busday;
    if (start > b->blk_dated_date && ((bday && bday->convention > BD_NONE) ||
                                      start % 100 > kSafeDayOfMonth))
      start = cmo_adjust_bday(deal, start, bday, forced_busday(deal),
                              b->blk_cur_stage->stage_daycount.get(), forced_daycount(deal));
    if (start <= b->blk_dated_date) start = b->blk_dated_date;
  }
  const int32_t from = std::max(deal->settle_date, start);
  const int32_t days = std::max(
      0, cm_daycount(b->blk_cur_stage->stage_daycount.get(), forced_daycount(deal), 0, from, start));
  b->b_days_accrued = days;
  t->t_days_accrued = static_cast<int16_t>(days);
}

// The accrual days of the payment period: the clock set-up counted those of the block's first
// payment period after settlement; other periods are counted by the interest step.
int32_t period_accrual_days(cmop deal, blkp b, int32_t period) {
  if (period == b->b_settle_per) return b->b_accrual_days;
  return cm_count_block_ndays_accrue_int(deal, b, cm_curper_to_deal_paydate(deal, period), 0,
                                         b->blk_cur_busday, 0);
}

} // namespace

int32_t cm_is_tr_pay_period(cmop deal, trp t, int32_t period) {
  blkp b = cm_tr_first_block(deal, t);
  if (!b) return 0;
  if (on_schedule(deal, b, period)) return 1;
  if (cm_block_intpay_when_at(deal, b, period)) return 1;
  if (deal_forces_payment(deal, period)) return 1;
  if (b->blk_intpay_when_expr && stored_interest_paid(deal, t, b, period)) return 1;
  return 0;
}

double cm_calc_accruedint_with_cf(cmop deal, trp t, double *accrued_cash, int32_t *ndays) {
  if (accrued_cash) *accrued_cash = 0.0;
  if (ndays) *ndays = 0;
  blkp b = interest_block(deal, t);
  if (!b) return 0.0;
  const int32_t vector_start = cm_tranche_marks(deal, t).first_payper;
  const int32_t next = next_pay_period(deal, t, vector_start);
  if (next == 0) return 0.0;
  if (b->blk_pay_at_payrule_dates || b->blk_intpay_when_expr || stats_force_conventions(deal))
    recount_days_accrued(deal, t, b);
  const int32_t accrued_days = t->t_days_accrued;
  // Without days accrued nothing of the period's interest is accrued, whatever its length.
  if (accrued_days <= 0 && !ndays) return 0.0;
  const int32_t period_days = period_accrual_days(deal, b, next);
  if (ndays) *ndays = period_days;
  if (period_days < 1 || accrued_days <= 0) return 0.0;
  cm_read_tranche_extended(deal, t->t_trno, next, 1.0, 0);
  const double interest = deal->store.dskio_rec[DSKIOFLD_INTEREST];
  const double fraction = static_cast<double>(accrued_days) / period_days;
  if (accrued_cash) *accrued_cash = interest * fraction;
  return interest * fraction;
}
