// Fractional gross and servicing rates of a loan period, for the loan's own work record, and the
// scenario's interest reduction of a period.
#include "collateral/loanmodels/gross_serv_fractions.h"

#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/accrual_fractions.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/features/loan_conventions.h"

namespace {

// Turns an annual rate in percent into a monthly fraction: 6.0 becomes 0.005.
constexpr double kPercentPerMonth = 1.0 / 1200.0;
// Marks w_opt_rate as not given; it is compared for exact equality.
constexpr double kUnsetRate = -1e20;

// The conventions the fractions are taken with.
struct conventions {
  daycount *dc;
  businessday *bday;
  // Null when the loan has no servicing record or that record sets no day count of its own.
  const daycount *serv_dc;
  businessday *serv_bday;
  int32_t payday;
  int32_t lag;
};

// Pay day and lag are shared by the gross and servicing fractions, and default to 1 and 0.
// Servicing gets a business-day rule, the loan's own, only when pi_serv_businessday is positive.
conventions loan_conventions(cmop deal, const pool *pip, const mb_work *w) {
  const cmpiserv *s = pip->pi_cmpiservp;
  const loanattr *la = pip->pi_loanattrp;
  conventions cv{cm_pi_daycountp(deal, pip, w), cm_pi_businessdayp(deal, pip, w, 0),
                 s ? s->cmpiserv_daycount_servfee.get() : nullptr, nullptr, 1,
                 s ? s->cmpiserv_accrual_lag : 0};
  if (pip->pi_serv_businessday > 0) cv.serv_bday = cv.bday;
  if (la && la->la_payday > 0) cv.payday = la->la_payday;
  return cv;
}

// What the loan adds to its servicing fraction beyond the servicing rate, when it has any.
const char *unbuilt_extras(cmop deal, const pool *pip, double rate) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && (s->cmpiserv_expr_servfee || s->cmpiserv_master_serv > 0))
    return "Servicing-fee formulas and MASTER_SERV fees of a loan period";
  if ((s && s->cmpiserv_special_servfee) || deal->run.special_servfee)
    return "Special-servicing rates of a loan period";
  return nullptr;
}

} // namespace

int32_t cm_calc_gross_serv_fracpers(cmop deal, pool *pip, mb *block, int32_t date, int32_t age,
                                    int32_t dealper, double rate, double adays, int32_t mode) {
  // Returns before the block is dereferenced and before any rate is written.
  if (!block || mode != 0)
    return cm_loan_cb_unbuilt(deal, "Partial-period fractions of a loan without its work record");
  if (const char *what = unbuilt_extras(deal, pip, rate)) return cm_loan_cb_unbuilt(deal, what);
  mb_work *w = block->mb_workp;
  mb_work_fixed &f = w->fx;
  const conventions cv = loan_conventions(deal, pip, w);
  if (adays == 0) adays = cm_loan_cb_attr_adays(deal, pip, age, dealper);
  const double stub = cm_loan_cb_stub(w);
  // Only the gross call keeps the accrual and basis days, so the second-rate and servicing calls
  // cannot overwrite them.
  auto fraction = [&](const daycount *dc, businessday *bday, double r, bool keep_days) {
    return cmo_calc_mb_rate_fracper(deal, date, age, dc, bday, cv.payday, adays, cv.lag, r,
                                    kPercentPerMonth, keep_days ? &f.w_accr_days : nullptr,
                                    keep_days ? &f.w_basis_days : nullptr, stub);
  };
  f.w_gross_mrate = fraction(cv.dc, cv.bday, f.w_gross_rate, true);
  if (f.w_optimal && f.w_gross_rate <= 0) {
    const wad *m = w->w_wadp;
    // The fraction covers only the distance from the gross rate: a gross rate of -0.5 with an
    // optimal rate of 2.0 is taken at 2.5.
    const double second = f.w_opt_rate != kUnsetRate
                              ? f.w_opt_rate
                              : f.w_gross_rate + (m ? m->wad_ratemod_total : 0.0);
    f.w_floor_mrate = fraction(cv.dc, cv.bday, second - f.w_gross_rate, false);
  }
  // A servicing step of the period (a step-up loan's) raises the loan's servicing rate from now.
  f.w_serv_rate += rate;
  // Taken after the step so that it already counts in this period. The raised rate stays in the
  // work record, so a repeated call would add the step again.
  f.w_serv_mrate = fraction(cv.serv_dc, cv.serv_bday, f.w_serv_rate, false);
  f.w_serv_adj = 0;
  return 0;
}

double cm_calc_cfa_int_reduce_rate(cmop, const cfassum *cfa, pool *, mb *block, mb_work *w,
                                   int32_t per, double *amount) {
  double cut = 0;
  double rate = 0;
  const int32_t n = cfa ? cfa->cfa_int_reduce_nrate : 0;
  if (n > 0 && cfa->cfa_int_reduce_vrate) {
    rate = cm_loan_cb_period_value(cfa->cfa_int_reduce_vrate, n, CM_LOAN_CB_ASSUM_OFFSET, per);
    const mb_work_fixed &f = w->fx;
    // These must already hold this period's fractions, as cm_calc_gross_serv_fracpers leaves them.
    const double g = f.w_gross_mrate, s = f.w_serv_mrate;
    // The factor divides by both the gross rate and g - s; when either is not positive, the amount
    // stays 0.
    if (f.w_gross_rate > 0 && g > s) {
      const double net = f.w_gross_rate - f.w_serv_rate;
      if (rate > 0 && rate > net) rate = std::max(net, 0.0);
      // The reduction's share of the interest the loan keeps after servicing.
      const double factor = g * (rate / f.w_gross_rate) / (g - s);
      double *opt = block->mb_voptimalinterest;
      // With gross 6, servicing 1, a reduction of 2 and equal day counts the factor is 2 / 5 =
      // 0.4, so interest of 100 loses 40.
      cut = factor * (opt ? opt[per] : block->mb_vinterest[per]);
      // Optimal interest loses the full cut, before the cap below: if only 30 of interest came in,
      // it still drops by 40 while the amount reported is 30.
      if (opt) opt[per] -= cut;
      if (double *premod = block->mb_voptimalinterest_premod)
        premod[per] = std::max(premod[per] - cut, 0.0);
      if (cut > block->mb_vinterest[per]) cut = std::max(block->mb_vinterest[per], 0.0);
    }
  }
  // Written on every path, so without a reduction the caller gets 0 and not a stale value.
  if (amount) *amount = cut;
  return rate;
}
