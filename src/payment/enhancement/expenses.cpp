// The deal's expenses period by period (see expenses.h).
#include "payment/enhancement/expenses.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/credit_support.h"
#include "deal/items/lookups.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_eval.h"
#include "payment/interest/amount_interest.h"
#include "payment/interest/block_earnings.h"
#include "payment/enhancement/payrule_periods.h"
#include "payment/interest/interest_paid.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/shortfalls.h"
#include "util/business_days.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/error_record.h"

const char CMO_MSG_EXPENSE_NEGATIVE[] =
    "Expense \"%s\" has bad formula, evaluated to negative amount $%.2f";

namespace {

constexpr double kUnset = -9999999.0;
constexpr const char kEvalContext[] = "IAC";
// A negative amount down to these is rounding and becomes 0 without a message.
constexpr double kNegativeTolerance = 0.50;
constexpr double kNegativeToleranceCase12 = 1000.00;
constexpr int8_t kClosingCase12 = 12;

const char *name_of(const cmo_expense &e) { return cm_longname(&e.exp_name); }

template <class... Args> void trace(cmop deal, const char *fmt, Args... args) {
  if (cm_dbg_window_open(deal)) cm_rule_trace(deal, fmt, args...);
}

bool monthly(const cmo_expense &e) {
  return e.exp_pay_by == CMO_EXP_PAY_MONTHLY_RULES || e.exp_pay_by == CMO_EXP_PAY_MONTHLY_COLLECTION;
}

// Months between payment-rule periods: the deal clock's pay-rule frequency, or the periods of
// the segment in force between its pay-rule periods.
int32_t payrule_months(cmop deal) {
  const cmo_clock &c = deal->clock;
  deal_clock_info *seg = nullptr;
  cm_is_payrule_per(deal, deal->curper, &seg);
  const int32_t by_segment = (seg ? seg->dci_freq : 1) * std::max(1, c.clock_months);
  return std::max({1, c.clock_payrule_freq, by_segment});
}

// The periods the expense covers now: 1 for a monthly expense; else 0 outside payment-rule
// periods, and in one 1 plus the periods without payment rules just before it, looking back at
// most the months between payment-rule periods less one.
int32_t periods_covered(cmop deal, const cmo_expense &e) {
  if (monthly(e)) return 1;
  if (!cm_is_payrule_per(deal, deal->curper, nullptr)) return 0;
  return cm_periods_since_last_payrule(deal, payrule_months(deal));
}

// The first block of the expense's reference tranche; NULL without one.
blkp reference_first_block(cmop deal, const cmo_expense &e) {
  const trp t = cmo_trancheno_p(deal, e.exp_ref_trancheno);
  return t && t->t_blocks ? cm_trblk_block(deal, t->t_blocks) : nullptr;
}

// Interest at the unpaid-interest rate on the total due for n periods: n months of rate / 1200
// without a day count, else the days from n months back to the current date (both moved by the
// business-day rule, the end held at the terminate date).
double rate_interest(cmop deal, cmo_expense &e, int32_t n, double *rate) {
  cmo_exp_rate_spec &rec = e.exp_unpaid_rate_spec;
  const double r = e.exp_unpaid_rate ? cm_eval_expr(deal, e.exp_unpaid_rate) : rec.value;
  *rate = r;
  if (!rec.daycount) return e.exp_due * r / 1200.0 * n;
  int32_t end = deal->curdate;
  int32_t start = addmo_yyyymmdd(deal->curdate, -n);
  if (rec.businessday) {
    end = cmo_adjust_bday(deal, end, rec.businessday.get(), nullptr, nullptr, nullptr);
    start = cmo_adjust_bday(deal, start, rec.businessday.get(), nullptr, nullptr, nullptr);
  }
  if (deal->clock.terminate_date > 0 && end > deal->clock.terminate_date)
    end = cmo_adjust_terminate_date(deal, end, deal->curdate);
  rec.value = r;
  const int32_t days = cm_daycount(rec.daycount.get(), nullptr, deal->curper, end, start);
  return cmo_calc_interest(deal, r, rec.daycount.get(), 0, e.exp_due, days, end, deal->curper);
}

// The interest the unpaid amount carried in earns for the n periods.
void earn_unpaid_interest(cmop deal, cmo_expense &e, int32_t n) {
  if (e.exp_due <= 0.0 || e.exp_unpaid_rate_kind == CMO_EXP_NO_UNPAID_RATE) return;
  double rate = 0.0, interest = 0.0;
  if (e.exp_unpaid_rate_kind == CMO_EXP_UNPAID_RATE) {
    interest = rate_interest(deal, e, n, &rate);
  } else if (blkp b = reference_first_block(deal, e)) {
    interest = cm_calc_int_on_shortfall(deal, b, CMO_SHORTFALL_INTEREST, e.exp_due, 0, &rate);
  }
  e.exp_due += interest;
  trace(deal, "\niiii  Expense \"%s\" earn $%.2f interest at %.2f%%, total due = $%.2f",
        name_of(e), interest, rate, e.exp_due);
}

// What one block of the reference tranche gives the amount of a tranche-based kind.
double block_share(cmop deal, int32_t kind, const trblk &node, blkp b) {
  switch (kind) {
  case CMO_EXP_OPTIMAL_INTPMT:
    if (b->b_int_per != deal->curper && cm_block_int_per(deal, b, deal->curper) &&
        deal->curper >= deal->clock.startper)
      cmo_earnings_on_block(deal, b, b->b_ndays_accrue, 1);
    return b->blk_period_int * node.int_share;
  case CMO_EXP_INTPMT: return b->blk_int_paid * node.int_share;
  case CMO_EXP_PRINCPMT: return b->blk_prin_paid * node.prin_share;
  case CMO_EXP_CASHFLOW: return b->blk_int_paid * node.int_share + b->blk_prin_paid * node.prin_share;
  default: return 0.0;
  }
}

// The period's amount by the formula kind, before the negative check.
double formula_amount(cmop deal, const cmo_expense &e) {
  const int32_t kind = e.exp_formula_kind;
  if (kind == CMO_EXP_FORMULA) return e.exp_formula ? cm_eval_expr(deal, e.exp_formula) : 0.0;
  if (kind < CMO_EXP_OPTIMAL_INTPMT || kind > CMO_EXP_CASHFLOW) return 0.0;
  const trp t = cmo_trancheno_p(deal, e.exp_ref_trancheno);
  double amount = 0.0;
  for (const trblk *node = t ? t->t_blocks : nullptr; node; node = node->next) {
    const blkp b = cm_trblk_block(deal, node);
    if (!b) break;
    amount += block_share(deal, kind, *node, b);
  }
  return amount;
}

// A negative amount becomes 0; beyond the tolerance it is reported at the moderate level
// (extended for a child deal) unless the run ignores index caps and floors.
double checked_amount(cmop deal, const cmo_expense &e, double amount) {
  if (amount >= 0.0) return amount;
  const double tolerance =
      deal->closing_sched_case == kClosingCase12 ? kNegativeToleranceCase12 : kNegativeTolerance;
  const bool ignores_capflrs = deal->ocmop && deal->ocmop->ocmo_ignore_index_capflrs;
  if (-amount > tolerance && !ignores_capflrs) {
    const int32_t level = deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE;
    cm_graded_errdief(deal, level, CMO_MSG_EXPENSE_NEGATIVE, name_of(e), amount);
  }
  return 0.0;
}

void evaluate_miscvals(cmop deal, const cmo_expense &e) {
  for (cmo_exp_miscval *v = e.exp_miscvals; v; v = v->emv_next) {
    if (!v->emv_formula) continue;
    v->emv_value = cm_eval_expr(deal, v->emv_formula);
    trace(deal, "\niiii  Expense \"%s\" miscval \"%s\" evaluated to %.6g", name_of(e), v->emv_name,
          v->emv_value);
  }
}

// The computation of a covered period, inside the evaluation context: the index dates moved back
// for the periods covered beyond the current one, the unpaid interest, the current amount and
// the miscellaneous values.
void compute(cmop deal, cmo_expense &e, int32_t n) {
  cmo_clock &c = deal->clock;
  if (n > 1) c.idx_need_date = addmo_yyyymmdd(deal->curdate, -(c.dci.dci_idx_deal_offset + n - 1));
  earn_unpaid_interest(deal, e, n);
  e.exp_curamt = checked_amount(deal, e, formula_amount(deal, e));
  e.exp_due += e.exp_curamt;
  e.exp_unpaid = e.exp_due;
  trace(deal, "\niiii  Expense \"%s\" current expense = $%.2f, total due = $%.2f\n", name_of(e),
        e.exp_curamt, e.exp_due);
  evaluate_miscvals(deal, e);
}

cmo_expense_run &expense_run(cmop deal) { return cm_period_run(deal).expenses; }

void add_at(std::vector<double> &v, int32_t i, double amount) {
  if (i < 0) return;
  if (v.size() <= static_cast<size_t>(i)) v.resize(static_cast<size_t>(i) + 1, 0.0);
  v[static_cast<size_t>(i)] += amount;
}

double value_at(const std::vector<double> &v, int32_t i) {
  return i >= 0 && static_cast<size_t>(i) < v.size() ? v[static_cast<size_t>(i)] : 0.0;
}

// Payment of the total due from the collection account.
void pay_from_collection(cmop deal, cmo_expense &e) {
  double &cash = deal->items.rules.run.cmo_deal_cash;
  double amount = e.exp_old_syntax ? e.exp_due : std::min(e.exp_due, cash);
  amount = std::max(amount, 0.0);
  cash -= amount;
  e.exp_paid = amount;
  e.exp_due -= amount;
  e.exp_unpaid = e.exp_due;
  cm_update_expense_blkp(deal, &e);
  cmo_expense_run &run = expense_run(deal);
  add_at(run.cmo_exp_paid_v, deal->curper, amount);
  run.cmo_exp_paid += amount;
  if (e.exp_groupno > 0) {
    add_at(run.grp_exp_paid, e.exp_groupno, amount);
    add_at(run.grp_exp_paid2, e.exp_groupno, amount);
  }
  trace(deal,
        "\niiii  paid expense \"%s\" $%.2f from collection acct\n"
        "      Deal collection acct now holds $ %.2f\n",
        name_of(e), amount, cash);
}

bool paid_from_collection(const cmo_expense &e) {
  return e.exp_pay_by == CMO_EXP_PAY_COLLECTION || e.exp_pay_by == CMO_EXP_PAY_MONTHLY_COLLECTION;
}

} // namespace

void cm_calc_expense(cmop deal, expp expense) {
  cmo_expense &e = *expense;
  if (e.exp_curamt != kUnset) return;
  const int32_t n = periods_covered(deal, e);
  if (n == 0) {
    e.exp_curamt = 0.0;
    return;
  }
  cmo_clock &c = deal->clock;
  const char *&context = deal->items.rules.run.eval_context;
  const int32_t saved_need[2] = {c.idx_need_date, c.idx_need_date2};
  const char *const saved_context = context;
  const auto restore = [&] {
    c.idx_need_date = saved_need[0];
    c.idx_need_date2 = saved_need[1];
    context = saved_context;
  };
  context = kEvalContext;
  cm_with_error_frame(deal, [&] { compute(deal, e, n); }, restore);
  restore();
}

void pay_expense(cmop deal, expp expense, int32_t pay_now) {
  cm_calc_expense(deal, expense);
  if (pay_now) pay_from_collection(deal, *expense);
}

void cm_update_expense_blkp(cmop, expp expense) {
  if (expense->exp_blkp) expense->exp_blkp->blk_int_paid = expense->exp_paid;
}

void cm_reset_expense_run(cmop deal) { expense_run(deal) = cmo_expense_run{}; }

double cm_expenses_paid_in_per(cmop deal, int32_t period) {
  return value_at(expense_run(deal).cmo_exp_paid_v, period);
}

double cm_group_expenses_paid(cmop deal, int32_t groupno, int32_t second) {
  const cmo_expense_run &run = expense_run(deal);
  return value_at(second ? run.grp_exp_paid2 : run.grp_exp_paid, groupno);
}

void cm_pay_period_expenses(cmop deal, int32_t point) {
  for (expp e = deal->items.cmo_expenses; e; e = e->exp_next) {
    const bool first = e->exp_pay_by == CMO_EXP_PAY_FIRST;
    switch (point) {
    case CMO_EXPENSES_BEFORE_INTEREST:
      if (first) pay_expense(deal, e, 1);
      break;
    case CMO_EXPENSES_AFTER_INTEREST:
      if (!first) pay_expense(deal, e, paid_from_collection(*e));
      break;
    default:
      pay_expense(deal, e, e->exp_pay_by == CMO_EXP_PAY_MONTHLY_COLLECTION);
      break;
    }
  }
}
