// Pay-in-kind price and yield, and money-market equivalent yields. A bond in its last coupon
// period pays one amount F at maturity, so its money-market yield follows the simple-interest
// money-market formula P = F / (1 + y d / N), i.e. y = (F / P - 1) N / d, with d the days to
// maturity and N the days of the year (TreasuryDirect gives the same formula, N = 365 or 366,
// as the investment rate of bills of up to half a year).
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/bond/bond_fixture.h"

namespace {

// The fixture's 6 % bond to 15 January 2030 with a PIK schedule: 4 % cash and 2 % added to the
// face until 15 January 2028, then 6 % cash.
void pik_bond(BondRecord &r) {
  r.six_percent_to({1, 15, 2030});
  r.b.bd_n_pik = 2;
  r.pik_dates[0] = serial(1, 15, 2020), r.pik_coupons[0] = 4.0, r.pik_rates[0] = 2.0;
  r.pik_dates[1] = serial(1, 15, 2028), r.pik_coupons[1] = 6.0, r.pik_rates[1] = 0.0;
}

TEST(PayInKindValue, PriceAndYieldRoundTrip) {
  for (double y : {-0.5, 0.0, 3.0, 7.0, 25.0}) {
    BondRecord r;
    pik_bond(r);
    const double price = bpik__price(&r.b, y);
    ASSERT_NE(price, BD_NONE);
    // The flows are the schedule's: the same as the general price of a PIK bond.
    EXPECT_NEAR(price, bond__price(&r.b, y), 1e-12);
    EXPECT_NEAR(bpik__yield(&r.b, price), y, 1e-6 + 1e-7 * std::fabs(y)) << y;
  }
  BondRecord matured;
  pik_bond(matured);
  matured.settle(2, 1, 2030);
  EXPECT_EQ(bpik__price(&matured.b, 5.0), 0.0);
  EXPECT_EQ(bpik__yield(&matured.b, 99.0), 0.0);
  BondRecord unreachable;
  pik_bond(unreachable);
  EXPECT_EQ(bpik__yield(&unreachable.b, -50.0), BD_NONE);
}

TEST(MoneyMarketYield, LastPeriodFollowsTheSimpleFormula) {
  // Settled 1 March 2026, the last coupon on 15 July 2026: F = 103, 136 days to go, and the
  // accrued interest 3 x 45 / 181 (45 of the 181 days since 15 January).
  const double accrued = 3.0 * 45.0 / 181.0, days = 136.0;
  struct Case {
    int32_t method, basis;
    double year;
  } cases[] = {{0, 7, 360.0}, {1, 7, 360.0}, {0, 8, 365.0}, {1, 8, 365.0}};
  for (const Case &c : cases) {
    for (double clean_price : {98.0, 100.0, 101.5}) {
      BondRecord r;
      r.six_percent_to({7, 15, 2026});
      const int32_t basis_before = r.b.bd_yield_basis;
      const double y = bond__mmeqyld(&r.b, clean_price, c.method, c.basis);
      EXPECT_NEAR(y, (103.0 / (clean_price + accrued) - 1.0) * c.year / days * 100.0, 1e-6)
          << c.method << " " << c.basis << " " << clean_price;
      EXPECT_EQ(r.b.bd_yield_basis, basis_before);
      EXPECT_EQ(r.b.bd_clean, 1);
      EXPECT_EQ(r.b.bd_days_to_next, c.method);
    }
  }
}

TEST(MoneyMarketYield, PeriodByPeriodAndUnknownMethods) {
  BondRecord r; // settled on a coupon date, one flow a whole period away
  r.six_percent_to({7, 15, 2026});
  r.settle(1, 15, 2026);
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  ASSERT_EQ(r.b.bd_n_flows, 1);
  ASSERT_DOUBLE_EQ(r.times[0], 1.0);
  r.b.bd_clean = 0;
  r.b.bd_days_to_next = 2;
  EXPECT_NEAR(mmeq__pvcalc(&r.b, 5.0), 103.0 / 1.025, 1e-12);
  r.b.bd_days_to_next = 3;
  EXPECT_EQ(mmeq__pvcalc(&r.b, 5.0), 0.0);
  r.b.bd_clean = 1;
  EXPECT_NEAR(mmeq__pvcalc(&r.b, 5.0), -r.b.bd_accrued, 1e-12);

  // Two flows, carried at simple interest to the last and brought back one period at a time.
  BondRecord two;
  two.six_percent_to({1, 15, 2027});
  const double y = bond__mmeqyld(&two.b, 99.0, 2, 8);
  ASSERT_NE(y, BD_NONE);
  const double r2 = y / 200.0, t0 = two.times[0], t1 = two.times[1];
  const double value = (3.0 * (1.0 + (t1 - t0) * r2) + 103.0) / (1.0 + (t1 - t0) * r2) / (1.0 + t0 * r2);
  EXPECT_NEAR(value - two.b.bd_accrued, 99.0, 1e-5);

  BondRecord unknown;
  unknown.six_percent_to({1, 15, 2030});
  EXPECT_EQ(bond__mmeqyld(&unknown.b, 99.0, 5, 8), BD_NONE);
}

} // namespace
