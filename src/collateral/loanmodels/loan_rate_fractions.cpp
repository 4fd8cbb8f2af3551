// The rate steps of the loan callback: code 2 the coupon a formula gives, code 4 the period's
// fraction of the loan's gross coupon by its own day count, code 5 the servicing fraction, code
// 19 the PIK rate's fraction; and the rules that these and the period start share (pay dates,
// the loan's day count, accrual days, the stub). They replace the calculator's default of
// rate / 1200 by the fraction of the accrual period that the loan's day count and business
// days give.
#include "collateral/calculator/payments.h"
#include "collateral/loanmodels/gross_serv_fractions.h"
#include "collateral/loanmodels/loan_work_area.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/accrual_fractions.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "parser/collateral/pool_paydate.h"
#include "parser/features/loan_conventions.h"
#include "parser/front/expr_eval.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kPercentPerMonth = 1.0 / 1200.0;
constexpr double kNoStub = -1.0;
constexpr double kUnsetRate = -1e20;
constexpr int32_t kFromCutoff = 2; // FIRST_COLLAT_ACCRUAL FROM_CUTOFF

int32_t accrual_lag(const pool *pip) {
  return pip && pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_accrual_lag : 0;
}

} // namespace

double cm_loan_cb_rate_fraction(const loan_call &c, double rate, bool keep_days) {
  mb_work_fixed &f = c.w->fx;
  return cmo_calc_mb_rate_fracper(c.deal, c.deal->curdate, c.age,
                                  cm_pi_daycountp(c.deal, c.pip, c.w),
                                  cm_pi_businessdayp(c.deal, c.pip, c.w, 0), c.payday, c.adays,
                                  accrual_lag(c.pip), rate, kPercentPerMonth,
                                  keep_days ? &f.w_accr_days : nullptr,
                                  keep_days ? &f.w_basis_days : nullptr, cm_loan_cb_stub(c.w));
}

int32_t cm_loan_cb_paydate(cmop deal, int32_t per) { return cm_coll_paydate_after_base(deal, per); }

int32_t cm_loan_cb_daycount_code(const loan_call &c) {
  return cm_daycount_method(cm_pi_daycountp(c.deal, c.pip, c.w), nullptr, c.age);
}

int32_t cm_loan_cb_first_accrual(cmop deal) {
  const cmo_collat_run &run = cm_collat_run(deal);
  if (run.first_collat_accrual != kFromCutoff || deal->clock.startper != 1) return 0;
  return run.first_accrual_date > 0 ? run.first_accrual_date : deal->hdr.cutoff_date;
}

int32_t cm_loan_cb_accrual_days(const loan_call &c, int32_t months, int32_t end_day) {
  return cm_calc_mb_accrual_days_3(c.deal, c.deal->curdate, cm_loan_cb_daycount_code(c),
                                   cm_pi_businessdayp(c.deal, c.pip, c.w, 0), c.payday,
                                   accrual_lag(c.pip), months, cm_loan_cb_first_accrual(c.deal),
                                   end_day);
}

double cm_loan_cb_stub(const mb_work *w) {
  const mb_work_fixed &f = w->fx;
  return (f.w_accr_flags & 3) && f.w_per < 2 ? f.w_first_frac : kNoStub;
}

void cm_loan_cb_coupon_frac(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_gross_mrate = cm_loan_cb_rate_fraction(c, f.w_gross_rate, true);
  if (!f.w_optimal || f.w_gross_rate > 0) return;
  const wad *m = c.w->w_wadp;
  const double premod = f.w_opt_rate != kUnsetRate ? f.w_opt_rate
                                                    : f.w_gross_rate + (m ? m->wad_ratemod_total : 0.0);
  f.w_floor_mrate = cm_loan_cb_rate_fraction(c, premod - f.w_gross_rate, true);
}

// Code 2: the coupon of a loan whose coupon is a formula, with the period's limits and
// benefit-program reduction, and the payment that goes with it. Lead periods keep theirs.
int32_t cm_loan_cb_coupon_calc(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  if (f.w_frozen_per > 0 && c.per <= f.w_frozen_per) return 0;
  if (c.deal->curdate == 0) c.deal->curdate = cm_loan_cb_paydate(c.deal, c.per);
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (!s || !s->cmpiserv_expr_grossrate) {
    cm_loan_cb_coupon_frac(c);
    return 0;
  }
  f.w_gross_rate = cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, s->cmpiserv_expr_grossrate, -1);
  wad &m = cm_loan_cb_work_area(c);
  m.wad_ratemod_flags = 0;
  m.wad_ratemod_total = 0;
  cm_apply_coupon_limits(c.w);
  cm_take_bp_ratered(c.w);
  cm_loan_cb_coupon_frac(c);
  f.w_pmt = cmbs__calc_pi_more(c.w, CMBS_CALC_INTEREST, 0.0, 0, 0.0);
  return 0;
}

// Code 19: the fraction of the PIK rate by the PIK record's own day count and business days.
// The rate is the PIKRATE formula's value of the period when the line gives one (evaluated as
// the coupon formula is), else the rate written on the line.
int32_t cm_loan_cb_pik_rate_frac(loan_call &c) {
  const cmo_pik *pik = c.pip ? cm_pool_pik(c.pip->pi_cmpiservp) : nullptr;
  if (!pik) return 0;
  mb_work_fixed &f = c.w->fx;
  const double rate = pik->pik_rate_expr
                          ? cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, pik->pik_rate_expr, -1)
                          : pik->pik_rate;
  f.w_rate_frac_amt = cmo_calc_mb_rate_fracper(
      c.deal, c.deal->curdate, c.age, pik->pik_daycount.get(), pik->pik_busday.get(), c.payday,
      c.adays, accrual_lag(c.pip), rate, kPercentPerMonth, &f.w_accr_days, &f.w_basis_days,
      cm_loan_cb_stub(c.w));
  return 0;
}

int32_t cm_loan_cb_rate_frac(loan_call &c) {
  cm_loan_cb_coupon_frac(c);
  return 0;
}

void cm_loan_cb_serv_own_frac(loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  mb_work_fixed &f = c.w->fx;
  f.w_serv_mrate = cmo_calc_mb_rate_fracper(
      c.deal, c.deal->curdate, c.age, s ? s->cmpiserv_daycount_servfee.get() : nullptr,
      s && c.pip->pi_serv_businessday > 0 ? s->cmpiserv_businessday.get() : nullptr, c.payday,
      c.adays, accrual_lag(c.pip), f.w_serv_rate, kPercentPerMonth, nullptr, nullptr,
      cm_loan_cb_stub(c.w));
}

// At set-up the fraction comes from the servicing fee's own conventions; in the periods it
// comes with the gross servicing rate.
int32_t cm_loan_cb_serv_frac(loan_call &c) {
  if (c.per != 0)
    return cm_calc_gross_serv_fracpers(c.deal, c.pip, c.block, c.deal->curdate, c.age,
                                       c.deal->curper, 0.0, c.adays, 0);
  cm_loan_cb_serv_own_frac(c);
  return 0;
}
