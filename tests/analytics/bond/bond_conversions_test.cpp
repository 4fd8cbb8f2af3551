// Yield compounding conversions, after-tax yields and the redemption and coupon solvers. The
// compounding identities are the textbook ones: an annual effective yield of a nominal yield y
// compounded m times a year is (1 + y/m)^m - 1, and its inverse m((1 + a)^(1/m) - 1).
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/bond/bond_fixture.h"

namespace {

TEST(YieldConversions, CompoundingFrequencies) {
  EXPECT_NEAR(bond__aey(10.0, 2), 10.25, 1e-12);
  EXPECT_NEAR(bond__fey(10.25, 2), 10.0, 1e-12);
  EXPECT_NEAR(bond__aey(-2.0, 2), (0.99 * 0.99 - 1.0) * 100.0, 1e-12); // -1.99
  EXPECT_NEAR(bond__aey(6.0, 12), (std::pow(1.005, 12) - 1.0) * 100.0, 1e-12);
  EXPECT_NEAR(bond__fey(bond__aey(7.3, 4), 4), 7.3, 1e-12);
  EXPECT_NEAR(bond__eqyld(5.5, 2, 2), 5.5, 1e-12);
  EXPECT_NEAR(bond__eqyld(6.0, 2, 12), 12.0 * (std::pow(1.03, 1.0 / 6.0) - 1.0) * 100.0, 1e-12);
  EXPECT_NEAR(bond__eqyld(10.0, 2, 1), 10.25, 1e-12);
  // A base below 0 keeps its sign: 1 - 300/200 = -0.5, squared with its sign -0.25.
  EXPECT_NEAR(bond__aey(-300.0, 2), (-0.25 - 1.0) * 100.0, 1e-12);
  for (int32_t bad : {0, -1}) {
    EXPECT_EQ(bond__aey(5.0, bad), BD_NONE);
    EXPECT_EQ(bond__fey(5.0, bad), BD_NONE);
    EXPECT_EQ(bond__eqyld(5.0, bad, 2), BD_NONE);
    EXPECT_EQ(bond__eqyld(5.0, 2, bad), BD_NONE);
  }
}

TEST(YieldConversions, AfterTaxYields) {
  struct Case {
    Mdy maturity;
    double yield, capital, income, after_tax, coupon_adjusted;
  } cases[] = {
    // c = 6 %, y = 8 %: 6 (1 - 0.3) + 2 (1 - 0.2) and 6 + 2 (1 - 0.2) / (1 - 0.3).
    {{1, 15, 2030}, 8.0, 20.0, 30.0, 4.2 + 1.6, 6.0 + 1.6 / 0.7},
    // Less than a year to run: the whole yield taxed as income, and no discount adjustment.
    {{1, 15, 2027}, 8.0, 20.0, 30.0, 0.7 * 8.0, 8.0},
    // An income tax of 100 % leaves the yield as it is.
    {{1, 15, 2030}, 8.0, 20.0, 100.0, 0.0 + 2.0 * 0.8, 8.0},
  };
  for (const Case &c : cases) {
    BondRecord r;
    r.six_percent_to(c.maturity);
    EXPECT_NEAR(bond__yldtax(&r.b, c.yield, c.capital, c.income), c.after_tax, 1e-12) << c.maturity.y;
    EXPECT_NEAR(bond__couptax(&r.b, c.yield, c.capital, c.income), c.coupon_adjusted, 1e-12) << c.maturity.y;
  }
}

TEST(YieldConversions, RedemptionAndCouponSolvers) {
  // Settled on a coupon date, a 6 % bond at a 6 % yield is worth par.
  BondRecord par;
  par.six_percent_to({1, 15, 2030});
  par.settle(1, 15, 2026);
  EXPECT_NEAR(bond__couprate(&par.b, 6.0, 100.0), 6.0, 1e-6);
  EXPECT_EQ(par.b.bd_n_coupons, 1);
  EXPECT_NEAR(bond__fv(&par.b, 6.0, 100.0), 100.0, 1e-6);
  // At 95 the redemption falls by 5 compounded over the 8 half-years: 5 x 1.03^8.
  EXPECT_NEAR(bond__fv(&par.b, 6.0, 95.0), 100.0 - 5.0 * std::pow(1.03, 8), 1e-6);
  // A price of 1000 needs a coupon above the solver's interval of -10 to 200 %.
  BondRecord far;
  far.six_percent_to({1, 15, 2030});
  EXPECT_EQ(bond__couprate(&far.b, 6.0, 1000.0), BD_NONE);
}

TEST(YieldConversions, Sensitivities) {
  BondRecord r;
  r.six_percent_to({1, 15, 2036});
  // To first order both follow the price change per unit of yield.
  const double y = bond__yield(&r.b, 99.0);
  EXPECT_NEAR(bond__y32(&r.b, 99.0), 0.03125 / bond__dydp(&r.b, y), 1e-5);
  EXPECT_NEAR(bond__p01(&r.b, 6.5), bond__dydp(&r.b, 6.5) * 0.01, 1e-4);
}

} // namespace
