// The expense records of an update file. The unpaid amount is the one of the update month (the
// latest update file's, or the deal file's), which the update reader sets back as the
// expense's unpaid amount; a run's own unpaid amount starts from it again.
#include "api/writer/cdu_expense_records.h"

#include "deal/items/abssum_records.h"
#include "deal/items/blocks.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"

const char CMO_MSG_WCDU_REPORTED_PAID[] =
    "reported paid amounts of expenses (REPORTED_PAID_AMT)";

namespace {

// The ABS summary type of a tranche's reported paid amount.
constexpr int32_t kReportedPaidType = 184;

} // namespace

bool cm_wcdu_expenses_have_reported_paid(cmop deal) {
  // Each expense's pseudo tranche carries its record.
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_expp && cm_find_abs_summary_info(deal, nullptr, kReportedPaidType, t->t_trno, 1))
      return true;
  return false;
}

void cm_wcdu_write_expenses(cdu_write_state &w) {
  for (const cmo_expense *e = w.deal->items.cmo_expenses; e; e = e->exp_next)
    if (e->exp_unpaid_amt_given >= 0.0)
      w.out.putf(" EXPENSE \"%s\" UNPAID_AMT %.2f\n", cm_longname(&e->exp_name),
                 e->exp_unpaid_amt_given);
  w.out.put("!\n");
  w.out.put("!\n"); // reported paid amounts: refused before the file is begun
}
