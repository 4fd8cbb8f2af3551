// What the price, yield, discount-margin and money-market valuations share.
#include "analytics/bond/pricing_support.h"

#include <cmath>

double bd_quoted_accrued(const bd *b) {
  const bool quoting = b->bd_odd_method == 1 || b->bd_market == 43;
  return quoting && b->bd_accrued_alt != BD_NONE ? b->bd_accrued_alt : b->bd_accrued;
}

double bd_signed_power(double g, double t) { return std::copysign(std::pow(std::fabs(g), t), g); }

double bd_solve_yield(bd *b, mbs_newton_fcn f, double target, bool plain) {
  // Wider brackets are tried in turn for yields far from the usual range.
  static constexpr double kPlainLow[] = {-0.99, -9.99, -99.99, -5999.99};
  static constexpr double kOtherLow[] = {-0.99, -9.0, -99.0, -5999.0};
  static constexpr double kHigh[] = {99.0, 9999.0, 9999.0, 9999.0};
  double y = BD_NONE;
  for (int32_t i = 0; i < 4 && y == BD_NONE; ++i)
    y = mbs__newton(b, f, 10.0, target, plain ? kPlainLow[i] : kOtherLow[i], kHigh[i], 1e-6, 1e-7);
  return y;
}
