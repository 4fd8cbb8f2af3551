// Level payments and the number of payments of a pool.
#include "parser/collateral/level_payments.h"

#include <cmath>
#include <cstdint>

#include "util/case_files.h"

namespace {
constexpr double kNoRateTolerance = 1e-8; // |f - 1| below it: the rate counts as 0
constexpr double kMinRemtermRate = 1e-10;
constexpr double kMinCover = 1e-30;
} // namespace

double cm_calc_pool_curpmt(cmop, double balance, double rate, double periods,
                           int32_t integer_power) {
  const double g = rate + 1.0;
  // Stays 0 when 1 + rate is not positive, which has no logarithm; the payment then comes out as
  // 0.
  double f = 0.0;
  // Clamped before the cast, since converting a double outside the int32_t range is undefined.
  if (integer_power)
    f = orvex_ipow(g, periods >= INT32_MAX ? INT32_MAX
                      : periods <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(periods));
  else if (g > 0)
    f = std::exp(std::log(g) * periods);
  // Zero periods also give f = 1 and would divide by zero here. 1000 at 0.01 over 12 periods pays
  // about 88.85.
  if (std::fabs(f - 1.0) >= kNoRateTolerance) return balance * rate * f / (f - 1.0);
  return periods > 0 ? balance / periods : 0.0;
}

double cm_calc_pool_remterm(cmop, double balance, double rate, double payment) {
  if (rate <= kMinRemtermRate) return -1.0;
  const double q = payment / rate;
  // Written negated so that a NaN also returns -1.
  if (!(q - balance > kMinCover)) return -1.0;
  return (std::log(q) - std::log(q - balance)) / std::log(1.0 + rate);
}
