// The optional redemptions within one period's steps (see optredeem_period.h).
#include "payment/redemption/optredeem_period.h"

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/block_flags.h"
#include "payment/redemption/optredeem_exercise.h"

namespace {

// optr_stop_mask bits.
constexpr int32_t kPaymentsGoOn = 2;
constexpr int32_t kSkipLater = 4;
constexpr int32_t kDealEnded = 8;
constexpr int32_t kOpenPaidDown = 99999999;

} // namespace

// The mask lives in the period run record, so the deal-ended bit set here is still there when
// cm_optredeem_skip_period reads it.
int32_t cm_optredeems_phase(cmop deal, int32_t before, bool &remembered) {
  int32_t &mask = cm_period_run(deal).optr.optr_stop_mask;
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next) {
    const int32_t r = cm_maybe_execute_optredeem(deal, o, before);
    if (!r) continue;
    // With no mask bits, the first redemption that executes ends the payments, and later ones in
    // the list are not tried.
    if (mask == 0) return 1;
    if (r == 1) mask |= kDealEnded;
    // With mask 2, a result of 1 makes it 10 and stops here; another nonzero result leaves it 2
    // and the loop goes on.
    if ((mask & kDealEnded) || !(mask & kPaymentsGoOn)) return 1;
    remembered = true;
  }
  return 0;
}

void cm_optredeem_period_start(cmop deal, int32_t saved_per) {
  const cmo_clock &c = deal->clock;
  // Goes on only if the redemption period became the current one since `saved_per` was taken.
  if (c.optredeem_per != deal->curper || saved_per == deal->curper) return;
  const int32_t paid_down = c.deal_paiddown_date;
  // A zero paid-down date counts as none; kOpenPaidDown needs its own test because it would fail
  // the date comparison.
  const bool all_pay =
      (paid_down && (paid_down == kOpenPaidDown ||
                     paid_down <= cm_curper_to_deal_paydate(deal, deal->curper))) ||
      deal->curper == c.terminate_per || (c.optredeem_flags & CMO_OPTREDEEM_DUE_BIT);
  if (!all_pay) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) cmo_init_block_ndays_accrue_int(deal, b, 1);
}

int32_t cm_optredeem_skip_period(cmop deal, int32_t &end) {
  const int32_t mask = cm_period_run(deal).optr.optr_stop_mask;
  if (mask == 0) return 0;
  end = deal->curper >= deal->clock.endper;
  // Mask 4 skips the period, 6 pays it, and 8 or 14 skips it.
  return (mask & kDealEnded) || ((mask & kSkipLater) && !(mask & kPaymentsGoOn));
}

void cm_optredeem_init_run(cmop deal) {
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  // Must come before the redemption loop, which sets optr_todo_pending in this same record.
  run = cmo_optredeem_run{};
  deal->clock.optredeem_per = 0;
  deal->clock.optredeem_flags = 0;
  for (int32_t n = 0; n <= deal->top_groupno; ++n)
    if (group *g = cm_group_at(deal, n)) g->gp_redeemed_as_termination = 0;
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next) {
    o->fst_date = o->cdu_fst_date;
    o->trig_date = o->cdu_trig_date;
    o->first_exec_date = o->cdu_exc_partial;
    o->exec_date = o->cdu_exc_full;
    o->price_p_paid = o->cdu_price_p_paid;
    o->price_i_paid = o->cdu_price_i_paid;
    o->price_fee_paid = o->cdu_price_fee_paid;
    // The requested date itself is not reset here, so it carries into the run.
    if (o->requested_date) run.optr_todo_pending = 1;
  }
}
