// One month of a run paid month by month (see one_period.h).
#include "payment/period/one_period.h"

#include "clock/clock_setup.h"
#include "deal/errors/graded_errors.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/period/period_steps.h"

const char CMO_MSG_PMT2PMT_REUSE_NOT_RUN[] =
    "Flag ocmo_use_reremic_prev_cf_run_results set incorrectly for deal %.200s. Cashflows "
    "should run at least once before setting this flag";

namespace {

// The child's cash flows of the whole time series, kept from an earlier run.
constexpr int32_t kWholeSeries = 9999;

cmop top_of(cmop deal) { return deal->matriarch ? deal->matriarch : deal; }

// A child that reuses the results of its previous run follows its parent through the whole
// series; one that never ran has no results to reuse.
void mark_reused_results(cmop top) {
  for (cmop d = top; d; d = d->next_in_tree) {
    cmo_collat_run &run = cm_collat_run(d);
    run.reuse_prev_results = 0;
    if (!d->parent || !d->ocmop || !d->ocmop->ocmo_use_reremic_prev_cf_run_results) continue;
    if (!run.has_run_before) {
      cm_errdief(d, 0, CMO_MSG_PMT2PMT_REUSE_NOT_RUN, d->deal_name.c_str());
      return;
    }
    run.cmo_cf_run_per = kWholeSeries;
    run.reuse_prev_results = 1;
  }
}

// The other deals of the tree keep their clocks with the top deal's, up to the period through
// which they follow it and never past their last period.
void follow_clocks(cmop top) {
  for (cmop d = top->next_in_tree; d; d = d->next_in_tree) {
    const int32_t limit = d->collrun ? d->collrun->cmo_cf_run_per : 0;
    while (d->curper <= limit && d->curper < d->clock.endper) cm_next_month(d);
  }
}

} // namespace

void cm_clear_pmt2pmt_run_flags(cmop deal) {
  if (deal->pmt2pmt_run_flags & CMO_PMT2PMT_COLLAT_ONLY) cm_period_run(deal).onlycollat = 0;
  deal->pmt2pmt_run_flags = 0;
}

void cm_end_pmt2pmt_waterfall(cmop deal) {
  deal->pmt2pmt_run_flags |= CMO_PMT2PMT_WATERFALL_ENDED;
  if (deal->pmt2pmt_run_flags & CMO_PMT2PMT_KEEP_PAYING) return;
  deal->pmt2pmt_run_flags |= CMO_PMT2PMT_COLLAT_ONLY;
  cm_period_run(deal).onlycollat = 1;
}

int32_t cmo_ipay_1_period(cmop deal, int32_t month) {
  deal->pmt2pmt_month = month;
  const int32_t offset = deal->pmt2pmt_month_offset;
  if (month < deal->curper - offset) return month + offset >= deal->clock.endper ? 1 : 0;
  const bool top = deal->parent == nullptr;
  if (top) mark_reused_results(top_of(deal));
  const int32_t ended = cm_pay_1_period(deal) != 0 ? 1 : 0;
  if (top) {
    cm_next_month(deal);
    follow_clocks(top_of(deal));
  }
  return ended;
}
