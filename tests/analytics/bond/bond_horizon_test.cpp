// Horizon returns of a bond: the coupons received up to the horizon are reinvested, the bond is
// sold there, and the growth of the amount invested is annualised. The expected returns are
// worked out here from the coupons, the sale price of the same bond settled on the horizon,
// and the times of the flows.
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/bond/bond_fixture.h"

namespace {

// The fixture's 6 % bond to 15 January 2030, settled 1 March 2026, bought at 98 clean, with
// its coupons reinvested at `reinvest` % a year.
void bought(BondRecord &r, Mdy horizon, double reinvest) {
  r.six_percent_to({1, 15, 2030});
  r.b.bd_horizon_month = horizon.m, r.b.bd_horizon_day = horizon.d, r.b.bd_horizon_year = horizon.y;
  r.reinvest[0] = reinvest;
  r.b.bd_n_reinvest = 1;
}

// The full price of the bond settled on the horizon.
double sale_at(Mdy horizon, double yield) {
  BondRecord s;
  s.six_percent_to({1, 15, 2030});
  s.settle(horizon.m, horizon.d, horizon.y);
  s.b.bd_clean = 0;
  return bond__price(&s.b, yield);
}

// Coupons of 3 at the flow times of the bond bought on 1 March 2026, the first at t0, each
// growing at r a period to the last one received (whole periods apart), then the sale.
double annualised(double invested, int32_t coupons, double t0, double phi, double sale, double r) {
  double v = 0.0;
  for (int32_t i = 0; i < coupons; ++i) v = v * (i == 0 ? 1.0 : 1.0 + r) + 3.0;
  double t = t0 + coupons - 1;
  if (phi > 0.0) v = v * (1.0 + r * phi) + sale, t += phi;
  else v += sale;
  return (std::pow(v / invested, 1.0 / t) - 1.0) * 2.0 * 100.0;
}

TEST(HorizonReturn, SaleAtAHorizonYield) {
  const double accrued = 3.0 * 45.0 / 181.0, t0 = 136.0 / 181.0; // 45 days accrued, 136 to go
  const double invested = 98.0 + accrued;
  struct Case {
    Mdy horizon;
    int32_t coupons; // received up to and on the horizon
    double phi;      // part of the period run at the horizon
  } cases[] = {
    {{1, 15, 2028}, 4, 0.0},          // on a coupon date
    {{4, 15, 2028}, 4, 91.0 / 182.0}, // 91 of the 182 days from 15 January 2028
  };
  for (const Case &c : cases) {
    for (double y : {4.0, 7.0}) {
      BondRecord r;
      bought(r, c.horizon, 5.0);
      const double expected = annualised(invested, c.coupons, t0, c.phi, sale_at(c.horizon, y), 0.025);
      EXPECT_NEAR(bond__return(&r.b, 98.0, y), expected, 1e-9) << c.horizon.m << " " << y;
      EXPECT_EQ(r.b.bd_n_flows, c.phi > 0.0 ? c.coupons + 1 : c.coupons); // cut at the horizon
      EXPECT_EQ(r.pay_dates[r.b.bd_n_flows - 1], serial(c.horizon.m, c.horizon.d, c.horizon.y));
      EXPECT_EQ(r.b.bd_settle_year, 2026);
      EXPECT_EQ(r.b.bd_clean, 1);
    }
  }
}

TEST(HorizonReturn, PurchaseYieldReinvestedEarnsThatYield) {
  // Sold at the yield it was bought at on a coupon date, every coupon reinvested at that yield:
  // the amount invested grows at the yield (to the solver's 1e-6 on the yield of the price).
  BondRecord r;
  bought(r, {1, 15, 2028}, 0.0);
  const double y = bond__yield(&r.b, 98.0);
  r.reinvest[0] = y;
  EXPECT_NEAR(bond__return(&r.b, 98.0, 0.0), y, 1e-6);
}

TEST(HorizonReturn, AfterMaturityAndBadHorizons) {
  // Held to maturity, then the proceeds wait 181 days to 15 July 2030 at 5 %.
  BondRecord r;
  bought(r, {7, 15, 2030}, 5.0);
  const double accrued = 3.0 * 45.0 / 181.0, t0 = 136.0 / 181.0;
  double v = 0.0;
  for (int32_t i = 0; i < 8; ++i) v = v * (i == 0 ? 1.0 : 1.025) + (i == 7 ? 103.0 : 3.0);
  const double wait = 2.0 * 181.0 / 365.0;
  v *= std::pow(1.025, wait);
  const double t = t0 + 7.0 + wait;
  EXPECT_NEAR(bond__return(&r.b, 98.0, 5.0), (std::pow(v / (98.0 + accrued), 1.0 / t) - 1.0) * 200.0, 1e-9);

  BondRecord same;
  bought(same, {3, 1, 2026}, 5.0);
  EXPECT_EQ(bond__return(&same.b, 98.0, 5.0), 0.0);
  BondRecord before;
  bought(before, {2, 28, 2026}, 5.0);
  EXPECT_EQ(bond__return(&before.b, 98.0, 5.0), BD_NONE);
  BondRecord none;
  bought(none, {0, 0, 0}, 5.0);
  EXPECT_EQ(bond__return(&none.b, 98.0, 5.0), BD_NONE);
}

TEST(HorizonReturn, SteppedCouponsStartAtTheHorizon) {
  // Coupons of 4, 4.5, ... 7.5 % for the eight periods from settlement: sold on 15 January 2028
  // after four of them, the buyer's bond pays the last four, and the record keeps all eight.
  BondRecord r;
  bought(r, {1, 15, 2028}, 5.0);
  BondRecord s;
  s.six_percent_to({1, 15, 2030});
  s.settle(1, 15, 2028);
  s.b.bd_clean = 0;
  for (int32_t k = 0; k < 8; ++k) r.coupons[k] = 4.0 + 0.5 * k;
  for (int32_t k = 0; k < 4; ++k) s.coupons[k] = r.coupons[k + 4];
  r.b.bd_n_coupons = 8, s.b.bd_n_coupons = 4;
  const double sale = bond__price(&s.b, 6.0);
  double v = 0.0;
  for (int32_t i = 0; i < 4; ++i) v = v * (i == 0 ? 1.0 : 1.025) + r.coupons[i] / 2.0;
  const double invested = 98.0 + 4.0 / 2.0 * 45.0 / 181.0, t = 136.0 / 181.0 + 3.0;
  EXPECT_NEAR(bond__return(&r.b, 98.0, 6.0), (std::pow((v + sale) / invested, 1.0 / t) - 1.0) * 200.0, 1e-9);
  EXPECT_EQ(r.b.bd_n_coupons, 8);
  for (int32_t k = 0; k < 8; ++k) EXPECT_EQ(r.coupons[k], 4.0 + 0.5 * k) << k;
}

TEST(HorizonReturn, SaleAtAHorizonPrice) {
  // A clean horizon price of 101 plus the accrued interest at the horizon, on a coupon date.
  BondRecord r;
  bought(r, {1, 15, 2028}, 5.0);
  const double expected = annualised(98.0 + 3.0 * 45.0 / 181.0, 4, 136.0 / 181.0, 0.0, 101.0, 0.025);
  EXPECT_NEAR(bond__return(&r.b, 98.0, -101.0), expected, 1e-9);
}

} // namespace
