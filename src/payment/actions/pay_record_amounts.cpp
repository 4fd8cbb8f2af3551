// The PAY record's report and variable notes (see pay_record_amounts.h).
#include "payment/actions/pay_record_amounts.h"

#include "payment/rules/calc_variables.h"
#include "payment/support/waterfall_report.h"

// pay_one_block_prap calls this before its too-small test and the deduction, so the balance is
// noted even when nothing is paid.
void cm_note_wtr_source(cmop deal, const prp *clause) {
  cm_note_wtra_from_bal(deal, clause->pr_wtrap);
}

void cm_record_pay_amount(cmop deal, const prp *clause, double amount) {
  // With pr_var at 0 or below, only the report gets the amount.
  if (clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, amount, 1);
  cm_add_wtr_amount(deal, clause->pr_wtrap, amount);
}
