// Conversions around a bond's price and yield: the redemption value or coupon rate that makes
// a price match a yield, yields compounded at other frequencies, after-tax yields, and the
// yield change for a 1/32 price rise and the price change for a 0.01 yield rise.
#include <cmath>

#include "analytics/bond/pricing_support.h"
#include "util/case_files.h"

namespace {

// A base that may be negative keeps its sign under the power; a base of 0 gives 0.
double sign_kept(double base, double magnitude_power) {
  if (base == 0.0) return 0.0;
  return std::copysign(magnitude_power, base);
}

double value_at_redemption(void *ctx, double x) { return bond_fvcalc(static_cast<bd *>(ctx), x); }
double value_at_coupon(void *ctx, double x) { return bond_coupcalc(static_cast<bd *>(ctx), x); }

} // namespace

extern "C" double bond_fvcalc(bd *b, double x) {
  b->bd_redemption = x;
  const int32_t failed = b->bd_n_pik > 0 ? bpik__calcflows(b) : bond__calcflows(b);
  return failed ? BD_NONE : bond__pvcalc(b, b->bd_solve_target);
}

extern "C" double bond_coupcalc(bd *b, double x) {
  b->bd_coupons[0] = x;
  return bond__calcflows(b) ? BD_NONE : bond__pvcalc(b, b->bd_solve_target);
}

extern "C" double bond__fv(bd *b, double yield, double price) {
  b->bd_solve_target = yield;
  return mbs__newton(b, value_at_redemption, 100.0, price, -10.0, 200.0, 1e-6, 1e-7);
}

extern "C" double bond__couprate(bd *b, double yield, double price) {
  b->bd_solve_target = yield;
  b->bd_n_coupons = 1;
  return mbs__newton(b, value_at_coupon, 5.0, price, -10.0, 200.0, 1e-6, 1e-7);
}

extern "C" double bond__aey(double yield, int32_t freq) {
  if (freq < 1) return BD_NONE;
  const double base = 1.0 + yield / (100.0 * freq);
  return (sign_kept(base, orvex_ipow(std::fabs(base), freq)) - 1.0) * 100.0;
}

extern "C" double bond__fey(double yield, int32_t freq) {
  if (freq < 1) return BD_NONE;
  const double base = 1.0 + yield / 100.0;
  return freq * (sign_kept(base, std::pow(std::fabs(base), 1.0 / freq)) - 1.0) * 100.0;
}

extern "C" double bond__eqyld(double yield, int32_t freq, int32_t target_freq) {
  if (freq < 1 || target_freq < 1) return BD_NONE;
  const double base = 1.0 + yield / (freq * 100.0);
  const double e = static_cast<double>(freq) / target_freq;
  return target_freq * (sign_kept(base, std::pow(std::fabs(base), e)) - 1.0) * 100.0;
}

extern "C" double bond__yldtax(bd *b, double yield, double capital_tax, double income_tax) {
  const double c = b->bd_coupons[0] / 100.0, y = yield / 100.0;
  const double tc = capital_tax / 100.0, ti = income_tax / 100.0;
  if (bond__life(b) >= 1.0) return (c * (1.0 - ti) + (y - c) * (1.0 - tc)) * 100.0;
  return (1.0 - ti) * y * 100.0;
}

extern "C" double bond__couptax(bd *b, double yield, double capital_tax, double income_tax) {
  const double c = b->bd_coupons[0] / 100.0, y = yield / 100.0;
  const double tc = capital_tax / 100.0, ti = income_tax / 100.0;
  if (bond__life(b) >= 1.0 && ti < 1.0) return (c + (y - c) * (1.0 - tc) / (1.0 - ti)) * 100.0;
  return y * 100.0;
}

extern "C" double bond__y32(bd *b, double price) { return bond__yield(b, price) - bond__yield(b, price + 0.03125); }

extern "C" double bond__p01(bd *b, double yield) { return bond__price(b, yield) - bond__price(b, yield + 0.01); }
