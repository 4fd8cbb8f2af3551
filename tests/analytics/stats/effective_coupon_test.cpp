// The effective coupon of a monthly stream through ocmo_effcoup_calc: a stream priced here at a
// known coupon (principal plus monthly interest on each opening balance, discounted at the
// monthly equivalent of the semi-annual yield, less the interest accrued at that coupon) gives
// that coupon back; the cases that cannot be computed give 9999999.0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analytics/stats/effective_coupon.h"
#include "api/ocmo_effcoup.h"

namespace {

constexpr double NC = 9999999.0;

// A level-payment loan of 360 months at 6 % (note rate) paying principal only where the
// schedule says: principal[1..n], balance[0..n-1] at the start of each month.
struct Stream {
  std::vector<double> principal, balance;
  explicit Stream(int32_t n, double face = 100000.0, double note = 6.0) {
    principal.assign(n + 1, 0.0);
    balance.assign(n, 0.0);
    const double r = note / 1200.0;
    const double pay = face * r / (1.0 - std::pow(1.0 + r, -n));
    double b = face;
    for (int32_t k = 1; k <= n; ++k) {
      balance[k - 1] = b;
      principal[k] = pay - b * r;
      b -= principal[k];
    }
  }
  // The price at coupon c (percent) and yield y (semi-annual percent): month k is discounted by
  // (1 + m / 1200)^(k - 1 + delay / 30), m = 1200 ((1 + y / 200)^(1/6) - 1).
  double price(double c, double y, int32_t accrued, int32_t delay) const {
    const double m = 1200.0 * (std::pow(1.0 + y / 200.0, 1.0 / 6.0) - 1.0);
    double pv = 0.0;
    for (size_t k = 1; k < principal.size(); ++k) {
      const double flow = principal[k] + c / 1200.0 * balance[k - 1];
      pv += flow / std::pow(1.0 + m / 1200.0, static_cast<double>(k) - 1.0 + delay / 30.0);
    }
    return pv - c / 1200.0 * balance[0] * accrued / 30.0;
  }
  double coupon(double price, double y, int32_t accrued, int32_t delay) {
    return ocmo_effcoup_calc(nullptr, price, y, static_cast<int32_t>(balance.size()),
                             principal.data(), balance.data(), accrued, delay);
  }
};

TEST(EffectiveCoupon, CouponOfAStreamPricedAtThatCoupon) {
  struct Case {
    int32_t n;
    double coupon, yield;
    int32_t accrued, delay;
  } cases[] = {
      {360, 5.5, 6.0, 0, 0},    {360, 5.5, 6.0, 14, 24}, {360, 7.25, 4.0, 29, 54},
      {120, 0.0, 8.0, 10, 19},  {12, 12.0, -3.0, 0, 30}, {1, 6.0, 6.0, 15, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.n);
    Stream s(c.n);
    const double price = s.price(c.coupon, c.yield, c.accrued, c.delay);
    EXPECT_NEAR(s.coupon(price, c.yield, c.accrued, c.delay), c.coupon, 1e-9);
  }
}

// Zero yield, accrued days and delay: (price - sum of principal) / sum of opening balances.
TEST(EffectiveCoupon, ZeroYieldIsThePlainRatio) {
  Stream s(24);
  double prin = 0.0, bal = 0.0;
  for (int32_t k = 1; k <= 24; ++k) {
    prin += s.principal[k];
    bal += s.balance[k - 1];
  }
  EXPECT_NEAR(s.coupon(101000.0, 0.0, 0, 0), (101000.0 - prin) / bal * 1200.0, 1e-9);
}

TEST(EffectiveCoupon, NotComputable) {
  Stream s(12);
  EXPECT_EQ(s.coupon(100.0, -200.0, 0, 0), NC) << "the discounting base is 0";
  EXPECT_EQ(s.coupon(100.0, -250.0, 0, 0), NC) << "no monthly yield below -200 %";
  EXPECT_EQ(ocmo_effcoup_calc(nullptr, 100.0, 5.0, 0, s.principal.data(), s.balance.data(), 0, 0),
            NC)
      << "no months";
  std::vector<double> zero(12, 0.0);
  EXPECT_EQ(ocmo_effcoup_calc(nullptr, 100.0, 5.0, 12, s.principal.data(), zero.data(), 0, 0), NC)
      << "balances worth nothing";
  // One month paid at once: its opening balance is worth exactly the interest accrued over 30
  // days, so no coupon prices the stream.
  std::vector<double> prin = {0.0, 100.0}, bal = {100.0};
  EXPECT_EQ(ocmo_effcoup_calc(nullptr, 100.0, 5.0, 1, prin.data(), bal.data(), 30, 0), NC);
}

// The present value's own conventions: the first flow discounted by the delay alone, each later
// one a further month at (1 + y / 100 f)^(f / 12).
TEST(EffectiveCoupon, PresentValueOfAMonthlyVector) {
  const double cf[] = {0.0, 10.0, 20.0, 30.0};
  for (int32_t f : {2, 12}) {
    for (int32_t delay : {0, 14, 45}) {
      const double x = 1.0 + 7.0 / (100.0 * f);
      double expected = 0.0;
      for (int32_t k = 1; k <= 3; ++k)
        expected += cf[k] / std::pow(x, f * (k - 1) / 12.0 + delay * f / 360.0);
      EXPECT_NEAR(cmbs__calc_pv(cf, 3, 7.0, f, delay), expected, 1e-12) << f << " " << delay;
    }
  }
  EXPECT_EQ(cmbs__calc_pv(cf, 3, -1200.0, 12, 0), NC);
  const double huge[] = {0.0, 1e21};
  EXPECT_EQ(cmbs__calc_pv(huge, 1, 5.0, 12, 0), NC);
}

} // namespace
