// Cash flows, price, yield and risk of coupon bonds in the bond calculator. Reference prices
// follow the US Treasury's price formula for a bond with more than one coupon left (31 CFR 356,
// Appendix B, "Formulas for conversion of yields to prices"):
//   P = [sum_{k=1..n} (C/2) v^(k-1) + 100 v^(n-1)] v^(r/s) - (C/2)(s-r)/s
// with v = 1 / (1 + i/2), r the days from settlement to the next coupon and s the days of the
// current period (actual/actual). Accrued interest under 30/360 uses the day count of ISDA 2006
// section 4.16(f); every other expected number is worked out in the test from days and rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "analytics/bond/bond_fixture.h"

namespace {

double treasury_price(double c, double i, int32_t n, double r, double s) {
  const double v = 1.0 / (1.0 + i / 200.0);
  double sum = 0.0;
  for (int32_t k = 1; k <= n; ++k) sum += c / 2.0 * std::pow(v, k - 1);
  sum += 100.0 * std::pow(v, n - 1);
  return sum * std::pow(v, r / s) - c / 2.0 * (s - r) / s;
}

// A semi-annual US Treasury-style bond (market 15, actual/actual).
void treasury(BondRecord &r, Mdy settle, Mdy maturity, double coupon) {
  r.settle(settle.m, settle.d, settle.y);
  r.maturity(maturity.m, maturity.d, maturity.y);
  r.coupon_bond(15, coupon, 2);
}

TEST(BondPrice, TreasuryFormulaAndYieldRoundTrip) {
  struct Case {
    Mdy settle, maturity, prev, next;
    int32_t n;
    double coupon;
  } cases[] = {
    {{3, 1, 2026}, {11, 15, 2035}, {11, 15, 2025}, {5, 15, 2026}, 20, 4.25},
    {{5, 15, 2026}, {11, 15, 2035}, {5, 15, 2026}, {11, 15, 2026}, 19, 4.25}, // on a coupon date
    {{8, 20, 2026}, {2, 15, 2056}, {8, 15, 2026}, {2, 15, 2027}, 59, 4.75},
    {{1, 2, 2027}, {7, 31, 2028}, {7, 31, 2026}, {1, 31, 2027}, 4, 0.5},
  };
  for (const Case &c : cases) {
    const double r = serial(c.next.m, c.next.d, c.next.y) - serial(c.settle.m, c.settle.d, c.settle.y);
    const double s = serial(c.next.m, c.next.d, c.next.y) - serial(c.prev.m, c.prev.d, c.prev.y);
    for (double y : {-0.5, 0.0, 2.0, 4.25, 7.5, 15.0}) {
      BondRecord b;
      treasury(b, c.settle, c.maturity, c.coupon);
      const double expected = treasury_price(c.coupon, y, c.n, r, s);
      const double price = bond__price(&b.b, y);
      EXPECT_NEAR(price, expected, 1e-9) << c.maturity.y << " y " << y;
      EXPECT_EQ(b.b.bd_n_flows, c.n);
      EXPECT_NEAR(b.b.bd_accrued, c.coupon / 2.0 * (s - r) / s, 1e-12);
      // The solver stops within 1e-6 absolute and 1e-7 relative of the root.
      EXPECT_NEAR(bond__yield(&b.b, price), y, 1e-6 + 1e-7 * std::fabs(y)) << c.maturity.y << " y " << y;
    }
  }
}

TEST(BondPrice, ParOnACouponDateAndFarYields) {
  BondRecord b;
  treasury(b, {5, 15, 2026}, {5, 15, 2036}, 6.0);
  EXPECT_NEAR(bond__price(&b.b, 6.0), 100.0, 1e-9);
  // A price that needs a yield below -0.99 % is found by a wider bracket.
  const double high = bond__price(&b.b, -3.0);
  EXPECT_NEAR(bond__yield(&b.b, high), -3.0, 1e-6);
  const double low = bond__price(&b.b, 150.0);
  EXPECT_NEAR(bond__yield(&b.b, low), 150.0, 1e-5);
}

TEST(BondAccrued, ThirtyThreeSixtyAndActualActual) {
  // 30/360 (market 17): 15 January to 31 March is 76 days (ISDA 2006 4.16(f): D1 15 stays,
  // D2 31 stays because D1 is below 30): 360 x 0 + 30 x 2 + 16.
  BondRecord t;
  t.settle(3, 31, 2026);
  t.maturity(7, 15, 2030);
  t.coupon_bond(17, 5.0, 2);
  EXPECT_NEAR(bond__accrued(&t.b), 2.5 * 76.0 / 180.0, 1e-12);
  EXPECT_EQ(t.b.bd_accrued_days, 76);
  // Actual/actual (market 15): 15 January to 31 March 2026 is 75 of the 181 days to 15 July.
  BondRecord a;
  treasury(a, {3, 31, 2026}, {7, 15, 2030}, 5.0);
  EXPECT_NEAR(bond__accrued(&a.b), 2.5 * 75.0 / 181.0, 1e-12);
  a.b.bd_accrued_round = 3; // per unit of face
  EXPECT_NEAR(bond__accrued(&a.b), std::trunc(2.5 * 75.0 / 181.0 * 1000.0 + 0.5) / 1000.0, 1e-12);
  a.b.bd_clean = 0;
  EXPECT_EQ(bond__accrued(&a.b), 0.0);
  EXPECT_EQ(a.b.bd_accrued, 0.0);
}

TEST(BondFlows, OddFirstCoupons) {
  // Short first: dated 1 February 2026, first coupon 15 July 2026 in the period from 15 January
  // (181 days); 164 days of interest, 28 accrued at settlement on 1 March.
  BondRecord s;
  s.dated(2, 1, 2026);
  s.first_coupon(7, 15, 2026);
  treasury(s, {3, 1, 2026}, {1, 15, 2030}, 6.0);
  ASSERT_EQ(bond__calcflows(&s.b), 0);
  EXPECT_EQ(s.b.bd_n_flows, 8);
  EXPECT_NEAR(s.b.bd_flows[0], 3.0 * 164.0 / 181.0, 1e-12);
  EXPECT_NEAR(s.b.bd_accrued, 3.0 * 28.0 / 181.0, 1e-12);
  EXPECT_NEAR(s.b.bd_times[0], 136.0 / 181.0, 1e-12);
  EXPECT_EQ(s.b.bd_pay_dates[0], serial(7, 15, 2026));
  EXPECT_NEAR(s.b.bd_flows[7], 103.0, 1e-12);
  EXPECT_EQ(s.b.bd_first_coupon_day, 15); // dates put back
  EXPECT_EQ(s.b.bd_dated_month, 2);

  // Long first: dated 1 November 2025, first coupon 15 July 2026; the quasi-period from 15 July
  // 2025 to 15 January 2026 (184 days) holds 75 days of it, then a whole period of 181 days.
  BondRecord l;
  l.dated(11, 1, 2025);
  l.first_coupon(7, 15, 2026);
  treasury(l, {12, 1, 2025}, {1, 15, 2030}, 6.0);
  ASSERT_EQ(bond__calcflows(&l.b), 0);
  EXPECT_EQ(l.b.bd_n_flows, 8);
  EXPECT_NEAR(l.b.bd_flows[0], 3.0 * (1.0 + 75.0 / 184.0), 1e-12);
  EXPECT_NEAR(l.b.bd_accrued, 3.0 * 30.0 / 184.0, 1e-12);
  EXPECT_NEAR(l.b.bd_times[0], 1.0 + 45.0 / 184.0, 1e-12);
  EXPECT_NEAR(l.b.bd_times[1], 2.0 + 45.0 / 184.0, 1e-12);
  const double y = 5.0, g = 1.025;
  double pv = 0.0;
  for (int32_t i = 0; i < 8; ++i) pv += l.b.bd_flows[i] / std::pow(g, l.b.bd_times[i]);
  EXPECT_NEAR(bond__price(&l.b, y), pv - l.b.bd_accrued, 1e-10);
}

TEST(BondFlows, ShortLastCoupon) {
  // Last regular coupon 15 January 2030, maturity 15 March 2030: 59 days of the 181-day
  // quasi-period from 15 September 2029.
  BondRecord b;
  b.last_regular(1, 15, 2030);
  treasury(b, {3, 1, 2029}, {3, 15, 2030}, 6.0);
  ASSERT_EQ(bond__calcflows(&b.b), 0);
  ASSERT_EQ(b.b.bd_n_flows, 3);
  EXPECT_NEAR(b.b.bd_accrued, 3.0 * 45.0 / 181.0, 1e-12); // 15 January to 1 March 2029
  EXPECT_NEAR(b.b.bd_flows[1], 3.0, 1e-12);
  EXPECT_NEAR(b.b.bd_flows[2], 100.0 + 3.0 * 59.0 / 181.0, 1e-12);
  EXPECT_NEAR(b.b.bd_times[2], b.b.bd_times[0] + 1.0 + 59.0 / 181.0, 1e-12);
  EXPECT_EQ(b.b.bd_pay_dates[2], serial(3, 15, 2030));
}

TEST(BondFlows, UnusualStreams) {
  BondRecord at; // settlement on the maturity date: one flow of the redemption
  treasury(at, {5, 15, 2030}, {5, 15, 2030}, 6.0);
  ASSERT_EQ(bond__calcflows(&at.b), 0);
  EXPECT_EQ(at.b.bd_n_flows, 1);
  EXPECT_EQ(at.b.bd_flows[0], 100.0);
  EXPECT_EQ(at.b.bd_times[0], 1.0);
  EXPECT_EQ(at.b.bd_interest[0], 0.0);

  BondRecord tax; // 30 % withholding: accrued and coupons net of tax
  treasury(tax, {3, 1, 2026}, {11, 15, 2035}, 6.0);
  tax.b.bd_tax_rate = 0.3;
  ASSERT_EQ(bond__calcflows(&tax.b), 0);
  EXPECT_NEAR(tax.b.bd_accrued, 0.7 * 3.0 * 106.0 / 181.0, 1e-12); // 15 Nov to 1 Mar of 181
  EXPECT_NEAR(tax.b.bd_interest[3], 0.7 * 3.0, 1e-12);

  BondRecord cap; // 2 % a year capitalised, everything outstanding repaid at the end
  treasury(cap, {5, 15, 2026}, {5, 15, 2028}, 4.0);
  cap.b.bd_redemption = BD_ALL_OUTSTANDING;
  cap.b.bd_n_cap_rates = 1;
  cap.cap_rates[0] = 2.0;
  ASSERT_EQ(bond__calcflows(&cap.b), 0);
  ASSERT_EQ(cap.b.bd_n_flows, 4);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(cap.b.bd_balance[i], 100.0 * std::pow(1.01, i), 1e-10);
    EXPECT_NEAR(cap.b.bd_interest[i], 2.0 * std::pow(1.01, i), 1e-10);
  }
  EXPECT_NEAR(cap.b.bd_principal[3], 100.0 * std::pow(1.01, 4), 1e-10);

  BondRecord perp; // perpetual: 360 coupons and no principal at the end
  perp.maturity(6, 15, 0);
  perp.settle(3, 1, 2026);
  perp.coupon_bond(60, 5.0, 2);
  ASSERT_EQ(bond__calcflows(&perp.b), 0);
  EXPECT_EQ(perp.b.bd_n_flows, 360);
  EXPECT_EQ(perp.b.bd_principal[359], 0.0);
  EXPECT_EQ(perp.b.bd_maturity_year, 0); // put back
  EXPECT_NEAR(bond__wal(&perp.b), perp.b.bd_times[359] / 2.0, 1e-12); // no principal anywhere
}

TEST(BondRisk, DurationAndConvexityMatchPriceDerivatives) {
  BondRecord b;
  treasury(b, {3, 1, 2026}, {11, 15, 2035}, 4.25);
  b.b.bd_clean = 0;
  const double y = 5.0, h = 1e-3;
  const double p = bond__price(&b.b, y), up = bond__price(&b.b, y + h), down = bond__price(&b.b, y - h);
  EXPECT_NEAR(bond__durn(&b.b, 1, y), -(up - down) / (2.0 * h) / p * 100.0, 1e-6);
  EXPECT_NEAR(bond__convx(&b.b, 0, 1, y), (up + down - 2.0 * p) / (h * h) * 1e4 / p, 1e-3);

  BondRecord z; // a zero-coupon bond's Macaulay duration is its life
  treasury(z, {1, 15, 2026}, {1, 15, 2031}, 0.0);
  EXPECT_NEAR(bond__durn(&z.b, 0, 4.0), 5.0, 1e-12);
  EXPECT_NEAR(bond__durn(&z.b, 1, 4.0), 5.0 / 1.02, 1e-12);

  BondRecord last; // 30/360, settled on the 31st one actual day before maturity
  last.settle(5, 31, 2026);
  last.maturity(6, 1, 2026);
  last.coupon_bond(17, 5.0, 2);
  EXPECT_NEAR(bond__durn(&last.b, 1, 5.0), 1.0 / 360.0, 1e-15);
}

TEST(BondSplit, PrincipalAndInterestAndAverageLife) {
  BondRecord b;
  treasury(b, {5, 15, 2026}, {5, 15, 2031}, 6.0);
  b.b.bd_principal = nullptr;
  double pr, in, total;
  ASSERT_EQ(bond__pit(&b.b, &pr, &in, &total), 0);
  EXPECT_EQ(pr, 100.0);
  EXPECT_NEAR(total, 100.0 + 10 * 3.0, 1e-12);
  EXPECT_NEAR(in, 30.0, 1e-12);
  BondRecord w;
  treasury(w, {5, 15, 2026}, {5, 15, 2031}, 6.0);
  EXPECT_NEAR(bond__wal(&w.b), 5.0, 1e-12);
}

TEST(BondFlows, VectorsShorterThanTheFlowsAreRefused) {
  BondRecord b;
  treasury(b, {3, 1, 2026}, {2, 15, 2056}, 4.25);
  b.b.bd_capacity = 20; // 60 coupons would not fit
  EXPECT_EQ(bond__calcflows(&b.b), 1);
}

} // namespace
