#include "analytics/stats/effective_coupon.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kNotComputable = 9999999.0;

// sign(x) |x|^p, the power a base below zero takes in the discounting.
double signed_power(double x, double p) {
  return (x < 0.0 ? -1.0 : 1.0) * std::pow(std::fabs(x), p);
}

} // namespace

double cmbs__calc_pv(const double *cf, int32_t n, double yield, int32_t freq, int32_t delay) {
  const double x = 1.0 + yield / (freq * 100.0);
  if (x > -1e-9 && x < 1e-9) return kNotComputable;
  const double delay_factor = signed_power(x, delay / (360.0 / freq));
  const double month_factor = signed_power(x, freq / 12.0);
  double p = 0.0;
  for (int32_t k = n; k >= 1; --k) {
    p = p / month_factor + cf[k];
    if (p > 1e20) return kNotComputable;
  }
  p /= delay_factor;
  return p > 1e20 ? kNotComputable : p;
}

double cm_effective_coupon(double price, double yield, int32_t n, const double *principal,
                           const double *balance, int32_t accrued_days, int32_t delay_days) {
  // Month k earns its interest on the balance it starts with.
  std::vector<double> opening(n > 0 ? n + 1 : 1, 0.0);
  for (int32_t k = 1; k <= n; ++k) opening[k] = balance[k - 1];
  // The monthly-compounded equal of the semi-annual yield; a base at or below 0 has none and
  // takes -1200, whose discounting base is 0.
  const double base = 1.0 + yield / 200.0;
  const double monthly = base > 0.0 ? (std::pow(base, 1.0 / 6.0) - 1.0) * 1200.0 : -1200.0;
  const double pv_principal = cmbs__calc_pv(principal, n, monthly, 12, delay_days);
  const double pv_balance = cmbs__calc_pv(opening.data(), n, monthly, 12, delay_days);
  if (pv_principal == kNotComputable || pv_balance == kNotComputable || pv_balance == 0.0)
    return kNotComputable;
  // The accrued interest at the coupon may cancel the balances' worth: no coupon then.
  const double worth = pv_balance - accrued_days * balance[0] / 30.0;
  if (worth == 0.0) return kNotComputable;
  return (price - pv_principal) / worth * 1200.0;
}
