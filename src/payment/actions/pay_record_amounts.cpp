// The PAY record's report and variable notes (see pay_record_amounts.h).
#include "payment/actions/pay_record_amounts.h"

#include "payment/rules/calc_variables.h"
#include "payment/support/waterfall_report.h"

namespace {

// The record's waterfall-report entry of the current period; NULL without a report vector.
double *wtr_entry(cmop deal, double *vector) {
  const int32_t i = deal->curper - deal->clock.startper + 1;
  return vector && i >= 0 ? &vector[i] : nullptr;
}

} // namespace

void cm_note_wtr_source(cmop deal, const prp *clause) {
  const wtrap *w = clause->pr_wtrap;
  double *entry = w ? wtr_entry(deal, w->from_bals) : nullptr;
  if (!entry) return;
  const double from = cm_calc_wtra_from_list(deal, w);
  if (from > *entry) *entry = from;
}

void cm_record_pay_amount(cmop deal, const prp *clause, double amount) {
  if (clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, amount, 1);
  if (double *entry = clause->pr_wtrap ? wtr_entry(deal, clause->pr_wtrap->amounts) : nullptr)
    *entry += amount;
}
