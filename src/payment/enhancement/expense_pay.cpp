// The EXPENSE pay action (see expense_pay.h).
#include "payment/enhancement/expense_pay.h"

#include <algorithm>
#include <vector>

#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "payment/enhancement/expenses.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"

// Splits a rule's money among its sections and pays the expenses in each. section_amounts fixes
// the split before the first payment, and cm_pay_one_expense then takes the money from the source
// and updates the expense. With EXCESS an expense may receive more than it has due, and its due
// amount stays as it was.
const char CMO_MSG_EXPENSE_PROPORTIONS[] = "CM_EXPENSE_PAY: # of proportions conflict";

namespace {

constexpr double kNothing = 5e-5;

bool excess(const prp *clause) { return clause->pr_kind == CMO_PRK_EXCESS; }

// The cast is unchecked, so the argument must refer to an expense; callers skip a null one.
expp expense_of(const prap *a) { return static_cast<expp>(a->pra_objp); }

// The section's claim: the whole amount available with EXCESS, else what its expenses have due.
double section_claim(const prp *clause, const prap *a, double available) {
  if (excess(clause)) return available;
  double due = 0.0;
  for (; a; a = a->pra_next)
    if (const expp e = expense_of(a)) due += e->exp_due;
  return due;
}

// The sections' amounts: their claims, scaled down together to what the rule has; or the amounts
// a PROPORTION clause set up, one per section. Empty when the proportions do not fit.
std::vector<double> section_amounts(cmop deal, const prp *clause) {
  const cmo_rule_fields &rf = deal->items.rules;
  const int32_t n = clause->pr_nsegs;
  std::vector<double> amounts(static_cast<size_t>(std::max(n, 0)), 0.0);
  // Amounts set up by PROPORTION are used as they stand, without comparing them with what is due.
  if (rf.run.proportion_count >= 1) {
    if (rf.run.proportion_count != n || n > rf.seg_work_cap) {
      cm_prap_errdie(deal, cm_clause_section(clause, 0), CMO_MSG_EXPENSE_PROPORTIONS);
      // An empty result leaves the paying loop with no section, so nothing is paid.
      return {};
    }
    std::copy(rf.seg_work1, rf.seg_work1 + n, amounts.begin());
    return amounts;
  }
  const double available = rf.run.cmo_from_amt;
  double total = 0.0;
  for (int32_t i = 0; i < n; ++i)
    total += amounts[static_cast<size_t>(i)] = section_claim(clause, cm_clause_section(clause, i), available);
  // With EXCESS, two sections each claim the full 500 available, so their total of 1000 has to be
  // scaled back.
  const double frac = calc_prorata_frac(total, available);
  for (double &m : amounts) m *= frac;
  return amounts;
}

} // namespace

void cm_expense_pay(cmop deal, const prp *clause) {
  if (deal->items.rules.run.cmo_from_amt < kNothing) return;
  const std::vector<double> amounts = section_amounts(deal, clause);
  for (size_t i = 0; i < amounts.size(); ++i) {
    double m = amounts[i];
    for (const prap *a = cm_clause_section(clause, static_cast<int32_t>(i)); a; a = a->pra_next)
      if (const expp e = expense_of(a)) m = cm_pay_one_expense(deal, clause, e, m);
  }
}

double cm_pay_one_expense(cmop deal, const prp *clause, expp expense, double amount) {
  // The due amount is the ceiling except with EXCESS; a result under kNothing leaves the expense
  // untouched.
  if (!excess(clause)) amount = std::min(amount, expense->exp_due);
  if (amount < kNothing) return amount;
  // The booking uses the sum the source gave, which need not be the sum asked for.
  const double paid = deduct_from_source(deal, nullptr, amount, amount, CMO_DEDUCT_OTHER, 0);
  if (!excess(clause)) expense->exp_due -= paid;
  expense->exp_unpaid = expense->exp_due;
  expense->exp_paid += paid;
  // Called once the due, unpaid and paid figures are set, so that the refresh works from the new
  // ones.
  cm_update_expense_blkp(deal, expense);
  if (clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, paid, 1);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "PAY_EXPENSE: paid $%.2f to EXPENSE \"%s\", unpaid $%.2f\n", paid,
                  cm_longname(&expense->exp_name), expense->exp_due);
  return amount - paid;
}
