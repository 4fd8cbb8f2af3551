// The loan formulas that replace or bound the calculator's payment arithmetic: the current
// payment (code 15), the scheduled amortisation (code 16), an additional payment (code 21) and
// the minimum payment percentage at a payment reset (code 23). Formula amounts are per unit of
// the loan's formula scale (its surviving share, w_pmt_scale).
#include <cmath>

#include "collateral/conversion/arm_conversion.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr int32_t kZeroBalanceCheck = 999; // the check level of an ADDL_PMT on no balance

const char kNoCurpmt[] = "USER_1PER_FCN_CURPER_CURPMT_CALC: null cmpiserv_expr_curpmt";
const char kNoAmort[] = "USER_1PER_FCN_CURPER_AMORT_CALC: null cmpiserv_expr_amort";
const char kAddlPmtNoBalance[] =
    "Deal %.200s loan %.100s ADDL_PMT (%.2f) is calculated in a period (%d) when loan balance "
    "is zero. If the payment is desired, add a MIN_REMTERM equal to the number of periods that "
    "the loan can expect to receive an ADDL_PMT, even if the balance is zero. If the payment is "
    "not desired, rewrite the ADDL_PMT formula to return 0 in periods when the payment is not "
    "desired.";

const cmpiserv *serv(const loan_call &c) { return c.pip ? c.pip->pi_cmpiservp : nullptr; }

double eval(loan_call &c, exprp e) { return cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, e, -1); }

// The payment a formula gives, scaled to the loan's surviving share; a loan without it stops.
int32_t scaled_payment(loan_call &c, exprp e, const char *missing) {
  if (!e) {
    cm_errdie(c.deal, CMO_ERRCHK_FATAL, nullptr, missing, "", "");
    return 0;
  }
  c.w->fx.w_pmt = eval(c, e) * c.w->fx.w_pmt_scale;
  return 0;
}

} // namespace

int32_t cm_loan_cb_curpmt(loan_call &c) {
  const cmpiserv *s = serv(c);
  return scaled_payment(c, s ? s->cmpiserv_expr_curpmt : nullptr, kNoCurpmt);
}

int32_t cm_loan_cb_amort(loan_call &c) {
  const cmpiserv *s = serv(c);
  return scaled_payment(c, s ? s->cmpiserv_expr_amort : nullptr, kNoAmort);
}

// The amount is stored before the check, so that it is kept also when the report of a payment
// on a loan with no balance left does not come back.
int32_t cm_loan_cb_addl_pmt(loan_call &c) {
  const cmpiserv *s = serv(c);
  if (!s || !s->cmpiserv_expr_addl_pmt) return 0;
  const double v = eval(c, s->cmpiserv_expr_addl_pmt);
  const mb_work_fixed &f = c.w->fx;
  cm_loan_cb_work_area(c).wad_addl_pmt = v * f.w_pmt_scale;
  if (std::fabs(v) > 1e-200 && f.w_balance <= 1e-200 && c.per > f.w_min_remterm_per)
    cm_graded_errdief(c.deal, kZeroBalanceCheck, kAddlPmtNoBalance, c.deal->deal_name.c_str(),
                      c.pip->pi_pnum, v, c.per);
  return 0;
}

// The formula of the stage in force, else the loan's own; a loan without it keeps its fraction.
int32_t cm_loan_cb_minpmt_pct(loan_call &c) {
  const cmpiserv *s = serv(c);
  if (!s) return 0;
  pi_arm *first = c.pip->pi_armp;
  pi_arm *stage = first && first->piarm_next
                      ? cm_get_current_armp(c.deal, first, c.w->fx.w_age, c.per)
                      : first;
  const cmpiserv *holder = stage && stage != first ? stage->piarm_cmpiservp : s;
  if (holder && holder->cmpiserv_expr_minpmt_pct)
    c.w->fx.w_pmt_frac = eval(c, holder->cmpiserv_expr_minpmt_pct) * 0.01;
  return 0;
}
