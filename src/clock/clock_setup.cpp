// Setting the deal clock up and moving it; the termination and reinvestment end dates.
#include "clock/clock_setup.h"

#include <algorithm>
#include <cstdint>

#include "clock/block_dates.h"
#include "clock/block_stages.h"
#include "clock/deal_clock.h"
#include "clock/index_setup.h"
#include "deal/errors/graded_errors.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

const char *const kDealPaysBeforeCollat = "bad DEAL_CLOCK: deal pays before collat pays";

namespace {

// A FREQ whose pay-rule period would not fit the month count.
constexpr const char *kFreqTooLarge = "bad DEAL_CLOCK: FREQ %d too large";

int32_t with_day(int32_t date, int32_t day) {
  return conv_to_valid_yyyymmdd(date / 100 * 100 + day);
}

// The collateral period and the run period counter follow the clock's period: both count the
// periods from the run's start period (1 in the first period, 0 in the settlement state). The
// counter is what COLLATPER, the triggers and the define-variables read; evaluations at another
// period move the collateral period only.
void set_run_period(cmop deal) {
  cmo_clock &c = deal->clock;
  c.collatper = deal->curper - c.startper + 1;
  c.run_per = c.collatper;
}

// Applies fn to every child deal of the deal (the deals of its tree whose parent it is).
template <class Fn> void for_each_child(cmop deal, Fn fn) {
  for (cmop d = deal->matriarch; d; d = d->next_in_tree)
    if (d != deal && d->parent == deal) fn(d);
}

// The pay-rule frequencies in months: of the first segment, of the last, and the largest.
void setup_payrule_freqs(cmop deal) {
  cmo_clock &c = deal->clock;
  c.max_clock_months = 0;
  for (deal_clock_info *s = &c.dci; s; s = s->dci_next.get()) {
    if (s->dci_freq < 1) s->dci_freq = 1;
    const int64_t wide = static_cast<int64_t>(s->dci_freq) * c.clock_months;
    if (wide > INT32_MAX) {
      cm_errdief(deal, 0, kFreqTooLarge, s->dci_freq);
      return;
    }
    const int32_t months = static_cast<int32_t>(wide);
    if (s == &c.dci) c.clock_payrule_freq = months;
    if (s != &c.dci && s->dci_paydd > 0) c.segment_paydd = 1;
    c.last_payrule_freq = months;
    c.max_clock_months = std::max(c.max_clock_months, months);
  }
}

// The collateral pay day and the months from a collateral pay month to its CDU month.
void setup_collateral_offset(cmop deal) {
  cmo_clock &c = deal->clock;
  const int32_t coll_first = c.cci.cci_first_paydate;
  if (c.coll_payday == 0) c.coll_payday = static_cast<uint8_t>(coll_first ? coll_first % 100 : 1);
  const int32_t bump = c.coll_payday > cm_get_deal_paydd(deal, 1) ? 1 : 0;
  // Months from the collateral payment to the deal payment that distributes it.
  int32_t gap = 0;
  if (coll_first && c.first_paydate) {
    gap = modiff_yyyymmdd(c.first_paydate, coll_first) - bump;
    if (gap < 0) cm_errdief(deal, 0, "%s", kDealPaysBeforeCollat);
  }
  c.coll_month_offset = gap - c.dci.dci_cdu_deal_offset;
}

blkp find_block(cmop deal, const trblk *link) {
  if (link->blk) return link->blk;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    if (b->blk_no == link->blk_no) return b;
  return nullptr;
}

} // namespace

int32_t cm_deal_clock_first_paydate(cmop deal) {
  const cmo_clock &c = deal->clock;
  int32_t first = c.clock_first_paydate;
  if (first <= 0 && deal->items.cmo_blkp_list)
    first = deal->items.cmo_blkp_list->blk_base_stage.stage_nextpay;
  return first > 0 ? first : c.first_paydate;
}

void cm_setup_deal_abs_clock_info(cmop deal, int32_t) {
  cmo_clock &c = deal->clock;
  if (c.clock_months < 1) c.clock_months = 1;
  if (c.clock_info_kind == CMO_CLOCK_INFO_UNSET) c.clock_info_kind = CMO_CLOCK_INFO_DEFAULT;
  if (c.clock_first_paydate > 0) c.explicit_paydd = 1;
  const int32_t first = cm_deal_clock_first_paydate(deal);
  setup_payrule_freqs(deal);
  c.abs_clock_set = 1;
  if (first <= 0) return;
  c.first_paydate = first;
  c.curper_anchor_date = first;
  c.first_pay_per = 1;
  if (deal->deal_payday == 0) deal->deal_payday = static_cast<int8_t>(first % 100);
  if (c.dci.dci_start_per == 0) c.dci.dci_start_per = 1;
  if (c.dci.dci_first_payrule_per == 0) c.dci.dci_first_payrule_per = c.first_pay_per;
  setup_collateral_offset(deal);
}

void cm_setup_coll_clock_info(cmop deal) {
  cmo_clock &c = deal->clock;
  c.coll_per1_paydate = cm_curper_to_deal_paydate(deal, c.startper);
  const int32_t cdu1 = cm_deal_paydate_to_cdu_date(deal, c.coll_per1_paydate);
  c.coll_base_paydate = cm_cdu_date_to_coll_paydate(deal, addmo_yyyymmdd(cdu1, -1));
  c.cci.cci_first_per =
      c.cci.cci_first_paydate
          ? cm_cdu_date_to_curper(deal, cm_coll_paydate_to_cdu_date(deal, c.cci.cci_first_paydate))
          : c.first_pay_per;
  c.allowed_extension = c.startper - 1 - c.cci.cci_first_per;
  c.cdu_months_after_base = c.latest_cdu_date && c.base_cdu_date
                                ? modiff_yyyymmdd(c.latest_cdu_date, c.base_cdu_date)
                                : 0;
  c.coll_paydates.clear();
  c.determ_dates.clear();
}

void cm_setup_block_abs_clock_info(cmop deal, blkp block) {
  stage &base = block->blk_base_stage;
  const cmo_clock &c = deal->clock;
  const int32_t first = base.stage_nextpay > 0 ? base.stage_nextpay
                        : c.first_paydate      ? c.first_paydate
                                               : cm_curper_to_deal_paydate(deal, 1);
  block->b_first_paydate = first;
  block->b_first_pay_per = cm_deal_paydate_to_curper(deal, first);
  int32_t day = base.stage_payday > 0 ? base.stage_payday : first % 100;
  if (block->blk_pay_at_payrule_dates) day = cm_get_deal_paydd(deal, block->b_first_pay_per);
  block->b_payday = static_cast<uint8_t>(day);
  if (base.stage_payday == 0) base.stage_payday = block->b_payday;
  // A base stage without a FREQ of its own pays every period, whatever interval the block's
  // stages raised the block's to while it was parsed.
  if (base.stage_freq == 0) base.stage_freq = static_cast<uint8_t>(cm_stage_interval(base));
  if (base.stage_first_pay_per == 0) base.stage_first_pay_per = block->b_first_pay_per;
  deal->clock.max_block_freq = std::max(deal->clock.max_block_freq, base.stage_freq);
  cm_setup_block_cdi_stages_clock_info(deal, block);
}

void cm_setup_block_settle_clock_info(cmop deal, blkp block, int32_t settle_date, int32_t) {
  const int32_t next = cm_next_deal_paydate(deal, settle_date);
  block->b_settle_per = cm_deal_paydate_to_curper(deal, next);
  int32_t pay = cmo_blk_paydate_to_int_paydate(deal, block, next, 1);
  if (block->b_first_paydate > 0 && pay < block->b_first_paydate) pay = block->b_first_paydate;
  // A block paying earlier in the month than the deal may have paid before settlement.
  while (pay <= settle_date) {
    const int32_t following =
        cm_curper_to_deal_paydate(deal, cm_deal_paydate_to_curper(deal, pay) + 1);
    pay = cmo_blk_paydate_to_int_paydate(deal, block, following, 1);
  }
  block->b_settle_paydate = pay;
  block->b_days_to_next_pay = days_diff_yyyymmdd(pay, settle_date);
  const int32_t start = cm_blk_paydate_to_accr_start_date(deal, block, pay, 0, 0);
  const int32_t end = block->blk_delay > 0 ? add_yyyymmdd_cal(pay, -block->blk_delay) : pay;
  const daycount *dc = block->blk_base_stage.stage_daycount.get();
  const daycount *forced = deal->conv.forced_dc.get();
  block->b_accrual_days = cm_daycount(dc, forced, 0, end, start);
  block->b_days_accrued = settle_date > start ? cm_daycount(dc, forced, 0, settle_date, start) : 0;
}

void cm_setup_tr_settle_clock_info(cmop deal, trp tranche) {
  const cmo_clock &c = deal->clock;
  blkp b = tranche->t_blocks ? find_block(deal, tranche->t_blocks) : nullptr;
  if (b) {
    if (b->b_settle_paydate == 0) cm_setup_block_settle_clock_info(deal, b, deal->settle_date);
    tranche->t_settle_per = static_cast<int16_t>(b->b_settle_per);
    tranche->t_days_to_next_pay = static_cast<int16_t>(b->b_days_to_next_pay);
    tranche->t_accrual_days = b->b_accrual_days;
    tranche->t_days_accrued = static_cast<int16_t>(b->b_days_accrued);
  } else {
    const int32_t next = cm_next_deal_paydate(deal, deal->settle_date);
    tranche->t_settle_per = static_cast<int16_t>(cm_deal_paydate_to_curper(deal, next));
    tranche->t_days_to_next_pay = static_cast<int16_t>(days_diff_yyyymmdd(next, deal->settle_date));
    tranche->t_accrual_days = 0;
    tranche->t_days_accrued = 0;
  }
  tranche->t_n_cf_pers = std::max(0, c.endper - tranche->t_settle_per + 1);
  tranche->t_last_cf_per = c.endper;
  tranche->t_maturity_pers =
      tranche->t_legal_maturity > 0
          ? cm_deal_paydate_to_curper(deal, tranche->t_legal_maturity) - tranche->t_settle_per + 1
          : tranche->t_n_cf_pers;
}

void cm_reset_settle_info(cmop deal) {
  cmo_clock &c = deal->clock;
  const int32_t next = cm_next_deal_paydate(deal, deal->settle_date);
  c.settle_per = cm_deal_paydate_to_curper(deal, next);
  int32_t base =
      cm_deal_paydate_to_cdu_date(deal, cm_curper_to_deal_paydate(deal, c.settle_per - 1));
  if (c.latest_cdu_date && base > c.latest_cdu_date) base = c.latest_cdu_date;
  c.base_cdu_date = base;
  c.startper = cm_cdu_date_to_curper(deal, base) + 1;
  // The run projects index values from its first period on; the ARM rate paths count their
  // index history back from there.
  cm_set_indexper_to_startper(deal);
  cm_setup_coll_clock_info(deal);
  // The deal file's TERMINATE date is read before the clock and the blocks exist; its period
  // follows the clock it is counted on.
  cm_recalc_deal_terminate_info(deal);
}

int32_t cm_settlement_state_per(const cmo *deal) {
  const cmo_clock &c = deal->clock;
  return c.allowed_extension < 0 ? c.startper - 1 : c.cci.cci_first_per;
}

void cm_date0(cmop deal) {
  deal->curper = cm_settlement_state_per(deal);
  deal->curdate = cm_curper_to_deal_paydate(deal, deal->curper);
  set_run_period(deal);
}

void cm_date1(cmop deal) {
  deal->curper = deal->clock.startper;
  deal->curdate = cm_curper_to_deal_paydate(deal, deal->curper);
  set_run_period(deal);
}

void cm_next_month(cmop deal) {
  cmo_clock &c = deal->clock;
  ++deal->curper;
  const int32_t moved = addmo_yyyymmdd(deal->curdate, c.clock_months > 0 ? c.clock_months : 1);
  deal->curdate = c.explicit_paydd || c.segment_paydd
                      ? with_day(moved, cm_get_deal_paydd(deal, deal->curper))
                      : conv_to_valid_yyyymmdd(moved);
  set_run_period(deal);
}

void cm_recalc_deal_terminate_info(cmop deal) {
  cmo_clock &c = deal->clock;
  c.terminate_per =
      c.terminate_date > 0 ? cm_deal_terminate_date_to_curper(deal, c.terminate_date) : 0;
  if (c.orig_terminate_per == 0) c.orig_terminate_per = c.terminate_per;
}

int32_t cm_set_deal_terminate_date(cmop deal, int32_t date, int32_t from_callback) {
  cmo_clock &c = deal->clock;
  const int32_t changed = c.terminate_date != date ? 1 : 0;
  c.terminate_date = date;
  c.terminate_from_callback = from_callback != 0;
  cm_recalc_deal_terminate_info(deal);
  for_each_child(deal, [&](cmop child) {
    child->clock.terminate_bal_flag = c.terminate_bal_flag;
    cm_set_deal_terminate_date(child, date, from_callback);
  });
  return changed;
}

int32_t cm_set_deal_reinv_end_date(cmop deal, int32_t date) {
  const int32_t changed = deal->clock.reinv_end_date != date ? 1 : 0;
  deal->clock.reinv_end_date = date;
  for_each_child(deal, [&](cmop child) { cm_set_deal_reinv_end_date(child, date); });
  return changed;
}
