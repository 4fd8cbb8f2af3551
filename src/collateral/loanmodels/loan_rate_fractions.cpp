// The rate-fraction steps of the loan callback: code 4 gives the period's fraction of the
// loan's gross coupon by its own day count, code 5 the servicing fraction. They replace the
// calculator's default of rate / 1200 by the fraction of the accrual period that the loan's
// day count and business days give.
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/accrual_fractions.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "parser/features/loan_conventions.h"

namespace {

constexpr double kPercentPerMonth = 1.0 / 1200.0;
// The work record marks no stub period, so every period is a full one.
constexpr double kNoStub = -1.0;

int32_t accrual_lag(const pool *pip) {
  return pip && pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_accrual_lag : 0;
}

} // namespace

// The coupon's fraction, with the period's accrual and base days kept for the calculator's
// day-count scaling of the interest.
int32_t cm_loan_cb_rate_frac(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_gross_mrate = cmo_calc_mb_rate_fracper(
      c.deal, c.deal->curdate, c.age, cm_pi_daycountp(c.deal, c.pip, c.w),
      cm_pi_businessdayp(c.deal, c.pip, c.w, 0), c.payday, c.adays, accrual_lag(c.pip),
      f.w_gross_rate, kPercentPerMonth, &f.w_accr_days, &f.w_basis_days, kNoStub);
  return 0;
}

// At set-up the fraction comes from the servicing fee's own day count, with the business days
// only where the servicing record asks for them; in the periods it comes with the step-ups of
// the gross servicing rate.
int32_t cm_loan_cb_serv_frac(loan_call &c) {
  if (c.per != 0)
    return cm_loan_cb_unbuilt(c.deal, "Gross servicing fraction of a loan period");
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  mb_work_fixed &f = c.w->fx;
  f.w_serv_mrate = cmo_calc_mb_rate_fracper(
      c.deal, c.deal->curdate, c.age, s ? s->cmpiserv_daycount_servfee.get() : nullptr,
      s && s->serv_businessday > 0 ? s->cmpiserv_businessday.get() : nullptr, c.payday, c.adays,
      accrual_lag(c.pip), f.w_serv_rate, kPercentPerMonth, nullptr, nullptr, kNoStub);
  return 0;
}
