// The rounding quotient.
#include "collateral/clustering/int_dbldiv.h"

#include <cmath>

namespace {
constexpr double kHalfDown = 0.499999;
constexpr double kIntMax = 2147483647.0;
constexpr double kIntMin = -2147483648.0;
} // namespace

int32_t int_dbldiv(double a, double b) {
  if (b == 0) return 0;
  const double x = a / b + kHalfDown;
  if (x > 0) return x >= kIntMax ? 0 : static_cast<int32_t>(std::floor(x));
  if (!(x > kIntMin)) return 0; // also a quotient that is not a number
  return static_cast<int32_t>(std::ceil(x));
}
