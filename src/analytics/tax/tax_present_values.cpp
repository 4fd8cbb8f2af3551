/*
 * Converts a rate between compounding frequencies and uses the monthly result to discount a
 * tranche's cash flows backwards, each value built from the one after it.
 */
#include "analytics/tax/tax_present_values.h"

#include <cmath>

namespace {

// sign(b) |b|^r as exp(r log |b|), 0 for b = 0.
double signed_power(double b, double r) {
  if (b == 0.0) return 0.0;
  const double p = std::exp(r * std::log(std::fabs(b)));
  return b < 0.0 ? -p : p;
}

} // namespace

double cm_yield_convert(double rate, int32_t m, int32_t k) {
  if (k == 0) return 0.0;
  const double b = 1.0 + rate;
  if (b == 0.0) return -1.0;
  return signed_power(b, static_cast<double>(m) / k) - 1.0;
}

void cm_tax_present_values(double issue_yield, double first_fraction, int32_t n, const double *cf,
                           double *pv) {
  // For a 6 percent yield, 0.03 a half-year becomes 1.03^(2/12), about 1.00494 a month.
  const double g = 1.0 + cm_yield_convert(issue_yield * 0.01 / 2.0, 2, 12);
  if (std::fabs(g) < 1e-9) return;
  double d = 1.0 / g;
  pv[n] = 0.0;
  for (int32_t t = n - 1; t >= 0; --t) {
    // Period 0 comes last, so no other period sees the changed factor.
    if (t == 0) d = signed_power(d, first_fraction);
    pv[t] = d * (pv[t + 1] + cf[t + 1]);
    if (pv[t] > 1e20) return;
  }
}
