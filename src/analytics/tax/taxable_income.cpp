/*
 * Splits each period's income into stated interest and original issue discount, shifts income
 * between pay periods and takes tax off cash flows, all in the caller's arrays, with periods
 * counted from 1.
 */
#include "analytics/tax/taxable_income.h"

#include "parser/tax/tax_records.h"

double cm_first_period_qsi_share(int32_t days_to_first_pay, int32_t days_accrued) {
  return days_accrued == 0 ? 0.0 : static_cast<double>(days_to_first_pay) / days_accrued;
}

void cm_tax_income_vectors(int32_t method, int32_t n, const double *interest, const double *cf,
                           const double *pv, double first_share, double *q, double *o, double *c) {
  for (int32_t t = 1; t <= n; ++t) {
    q[t] = t == 1 ? interest[t] * first_share : interest[t];
    // The period's rise in present value; both OID methods total cf[t] plus this and differ only
    // in the split.
    const double accretion = pv[t] - pv[t - 1];
    switch (method) {
    case CM_TAXCF_OID_PART: o[t] = cf[t] - q[t] + accretion; break;
    case CM_TAXCF_OID_ALL:
      q[t] = 0.0;
      o[t] = cf[t] + accretion;
      break;
    default: o[t] = 0.0; break; // OID_NONE, PREMIUM, EXCLUDE_FROM_REMIC and none given
    }
    c[t] = q[t] + o[t];
  }
}

void cm_spread_residual_income(double *acc, const double *income, int32_t n, int32_t d,
                               int32_t days_to_first_pay, double sign) {
  double before = d < 0 ? -d / 30.0 : 0.0;
  double after = d > 0 ? d / 30.0 : 0.0;
  // The shares sum to 1: d = -10 gives 1/3 before and 2/3 same.
  double same = 1.0 - before - after;
  for (int32_t t = n; t >= 1; --t) {
    // The loop counts down so that these first-period shares are set after the others are used.
    if (t == 1) {
      before = 0.0;
      after = d > 0 ? static_cast<double>(d) / days_to_first_pay : 0.0;
      same = 1.0 - after;
    }
    acc[t - 1] += sign * before * income[t];
    acc[t] += sign * same * income[t];
    acc[t + 1] += sign * after * income[t];
  }
}

void ocm_deduct_tax(double *cf, const double *taxcf, int32_t n, double rate) {
  if (rate == 0.0) return;
  for (int32_t t = 1; t <= n; ++t) cf[t] -= taxcf[t] * rate * 0.01;
}
