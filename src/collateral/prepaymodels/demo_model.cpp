// The demonstration prepayment model.
#include "collateral/prepaymodels/demo_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "deal/record/deal.h"
#include "parser/collateral/cur_age_at_pars.h"

namespace {

constexpr int32_t kRateIndex = 7; // CMT_7YR
constexpr double kFixedSpread = 1.1;
constexpr int32_t kSeasonedAge = 30;

// The ARM step in effect at the age: the last step that starts at or before it; the head when
// even the head starts later.
const pi_arm *current_arm(const pi_arm *head, int32_t age) {
  const pi_arm *found = head;
  for (const pi_arm *a = head; a && a->piarm_stage_start <= age; a = a->piarm_next) found = a;
  return found;
}

// The deal that owns the pool's line (a pool of a child deal answers for that deal).
cmop deal_of_pool(OCMO *h, const pool *p) {
  return p->pi_ocmop && p->pi_ocmop->ocmo_cmop ? p->pi_ocmop->ocmo_cmop : h->ocmo_cmop;
}

// The seasonal factor of a calendar month: 0.8 in months 1, 2 and 12, 1.0 in 3 to 5, 1.2 in 6
// to 8 and just above 1.0 in 9 to 11.
double seasonal_factor(int32_t month) {
  const int32_t quarter = month / 3;
  return 1 + 0.2 * std::sin(CMO_DEMO_HALF_PI * (quarter - 1));
}

// The refinancing S-curve: an annual rate in percent from the ratio of the pool's gross coupon
// to the mortgage-rate proxy.
double refinancing_rate(double gross_coupon, double proxy) {
  return (0.3062 - 0.1822 * std::atan(8.49 * (1.273 - gross_coupon / proxy))) * 100;
}

} // namespace

void wrap_demo_pip_to_loan_type(OCMO *, pool *p, int32_t *loan_type, int32_t *loan_class) {
  if (!p->pi_armp)
    *loan_type = 0;
  else
    *loan_type = p->pi_armp->piarm_convertible == 1 ? 1 : 2;
  *loan_class = 0;
}

void wrap_demo_loan_base_case(OCMO *h, const char *, pool *p, int32_t, int32_t, int32_t) {
  ppmdl_loan *loan = ppmdl_checked_loan(h, p, "DEMO_BASE_CASE", nullptr);
  if (!loan) return;
  double spread = kFixedSpread;
  if (p->pi_armp) {
    const cmop e = deal_of_pool(h, p);
    spread = current_arm(p->pi_armp, cm_cur_age_at_pars(e, p))->piarm_margin + p->pi_servfee;
  }
  loan->cc_spread = spread;
}

void wrap_demo_prepay_fcn(OCMO *h, void *pool_record, int32_t, int32_t month, int32_t count,
                          double *speed) {
  const pool *p = static_cast<const pool *>(pool_record);
  ppi_pmdl *r = nullptr;
  const ppmdl_loan *loan = ppmdl_checked_loan(h, p, "DEMO_PREPAY_FCN", &r);
  if (!loan) return;
  const ppmdl_vect &rates = ppmdl_required_rate_vect(h, *r, kRateIndex);
  const double spread = loan->cc_spread;
  const double coupon = p->pi_wac + p->pi_servfee;
  const int32_t n = std::min(count, p->pi_remterm);
  const int32_t age = p->pi_wala >= 0 ? p->pi_wala : p->pi_origterm - p->pi_remterm;
  const ppmdl_saved_vect &caller = r->multiplier;
  double k = 1.0;
  int32_t m = month;
  for (int32_t t = 1; t <= n; ++t) {
    const double seasoning =
        age + t < kSeasonedAge ? static_cast<double>(age + t) / kSeasonedAge : 1.0;
    const double season = seasonal_factor(m);
    if (++m > 12) m -= 12;
    const double annual = refinancing_rate(coupon, rates[static_cast<size_t>(t - 1)] + spread);
    if (caller.set && t <= caller.count) k = caller.values[static_cast<size_t>(t)] * 0.01;
    speed[t] = seasoning * season * annual * k / 12;
  }
}
