// The loan's answers to the calculator's prepayment and default questions of a period: whether
// prepayments (code 10) or defaults (code 18) are locked out, the prepayment limits (code 11),
// the yield-maintenance and rule-of-78 penalties (codes 12 and 17).
// Amounts that formulas give are per unit of the loan's formula scale (w_pmt_scale).
#include "collateral/conversion/prepay_penalties.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr double kNegativePenalty = -0.00005; // below it a penalty is reported
const char kNegativeYm[] = "Deal %.200s loan %.100s prepaypenalty YM is negative (%f) ";
const char kBadLimitType[] = "CM_MB_USER_1PER_FCN: Incorrect PREPLIMIT type for FCN_CURPER_PREPAY_LIMIT";

double eval(loan_call &c, exprp e) { return cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, e, -1); }

const ymp *yield_maintenance(const loan_call &c) { return c.pip ? c.pip->pi_ymp : nullptr; }

} // namespace

int32_t cm_loan_cb_prepay_lockout(loan_call &c) {
  const ymp *y = yield_maintenance(c);
  return y && y->lockout_when && eval(c, y->lockout_when) != 0 ? 1 : 0;
}

// Type 0 is a floor of the balance, type 1 a cap of the prepaid amount (scaled).
int32_t cm_loan_cb_prepay_limit(loan_call &c) {
  const int32_t type = static_cast<int32_t>(*c.io);
  if (type != 0 && type != 1) {
    cm_errdieno(c.deal, kBadLimitType, type);
    return 0;
  }
  const ymp *y = yield_maintenance(c);
  exprp limit = !y ? nullptr : type == 0 ? y->limit_balance : y->limit_amount;
  if (!limit) return 0;
  *c.io = eval(c, limit) * (type == 1 ? c.w->fx.w_pmt_scale : 1.0);
  return 1;
}

// A negative penalty is a graded report (grade 12 for a child deal); the run goes on with it.
int32_t cm_loan_cb_ym_penalty(loan_call &c) {
  const ymp *y = yield_maintenance(c);
  if (!y || !y->ym_formula) return 0;
  *c.io = eval(c, y->ym_formula);
  if (*c.io <= kNegativePenalty)
    cm_graded_errdief(c.deal, c.deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE,
                      kNegativeYm, c.deal->deal_name.c_str(), c.pip->pi_pnum, *c.io);
  *c.io *= c.w->fx.w_pmt_scale;
  return 0;
}

int32_t cm_loan_cb_rule78_penalty(loan_call &c) {
  *c.io = cm_eval_ym_rule78(c.deal, c.pip, c.per);
  return 0;
}

int32_t cm_loan_cb_default_lockout(loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (s && s->cmpiserv_expr_default_lockout && eval(c, s->cmpiserv_expr_default_lockout) != 0)
    *c.io = 0;
  return 0;
}
