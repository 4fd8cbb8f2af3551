// Bills, interest-at-maturity instruments and the market rules of the bond calculator.
// Bill formulas are those the US Treasury publishes for its bills (TreasuryDirect, "Treasury
// Bill Rates" and the investment-rate formulas of the Daily Treasury Bill Rates): price
// 100 (1 - d t / 360); investment rate 365 d / (360 - d t) up to half a year, and for longer
// bills (-b + sqrt(b^2 - 4ac)) / 2a with a = t / 2N - 0.25, b = t / N, c = (P - 100) / P,
// N the days of the year that follows settlement (366 when it holds a 29 February).
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/bond/bond_fixture.h"

namespace {

double treasury_long_rate(double t, double n, double price) {
  const double a = t / (2.0 * n) - 0.25, b = t / n, c = (price - 100.0) / price;
  return (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a) * 100.0;
}

// A US bill (market 16, actual/360) settling on 2 March 2026 and maturing `days` later.
void us_bill(BondRecord &r, int32_t days) {
  int32_t m, d, y;
  orvex_jul2mdy(serial(3, 2, 2026) + days, &m, &d, &y);
  r.settle(3, 2, 2026);
  r.maturity(m, d, y);
  r.b.bd_market = 16;
  get__calender__basis(&r.b);
}

TEST(Bills, TreasuryDiscountPriceAndInvestmentRate) {
  struct Case {
    int32_t days;
    double discount;
  } cases[] = {{91, 5.0}, {28, 3.75}, {182, 4.2}, {364, 4.5}, {300, 1.0}};
  for (const Case &c : cases) {
    BondRecord r;
    us_bill(r, c.days);
    const double t = c.days, d = c.discount;
    const double price = bill__price(&r.b, d);
    EXPECT_NEAR(price, 100.0 * (1.0 - d / 100.0 * t / 360.0), 1e-12) << c.days;
    EXPECT_NEAR(bill__discount(&r.b, price), d, 1e-10) << c.days;
    EXPECT_EQ(r.b.bd_n_flows, 1);
    EXPECT_EQ(r.b.bd_freq, 1);
    EXPECT_EQ(r.b.bd_pay_dates[0], serial(3, 2, 2026) + c.days);
    // The bond-equivalent (investment) rate; the bills here span no 29 February: a 365-day year.
    double bey;
    if (t <= 182) {
      bey = 365.0 * d / (360.0 - d * t / 100.0);
    } else {
      bey = treasury_long_rate(t, 365.0, price);
    }
    EXPECT_NEAR(bill__bey(&r.b, d), bey, 1e-9) << c.days;
    EXPECT_NEAR(bill__b2discount(&r.b, bey), d, 1e-5) << c.days;
  }
}

TEST(Bills, SimpleYieldsAndEdges) {
  BondRecord r;
  us_bill(r, 91);
  const double price = bill__price(&r.b, 5.0);
  EXPECT_NEAR(bill__yield(&r.b, price), (100.0 - price) / price * 100.0 * 360.0 / 91.0, 1e-10);
  // Australian bills read the rate as a simple yield.
  r.b.bd_market = 61;
  r.b.bd_basis = 8;
  r.maturity(9, 1, 2026); // 183 days: t = 183/365
  EXPECT_NEAR(bill__price(&r.b, 5.0), 100.0 / (1.0 + 0.05 * 183.0 / 365.0), 1e-12);
  // Italian bills with 12.5 % tax: price and yield invert each other.
  r.b.bd_market = 58;
  r.b.bd_tax_rate = 0.125;
  EXPECT_NEAR(bill__yield(&r.b, bill__price(&r.b, 3.0)), 3.0, 1e-10);

  BondRecord edge;
  us_bill(edge, 0);
  EXPECT_EQ(bill__bey(&edge.b, 5.0), 0.0);
  EXPECT_EQ(bill__yield(&edge.b, 99.0), BD_NONE);
  edge.settle(3, 3, 2026); // matured
  EXPECT_EQ(bill__bey(&edge.b, 5.0), BD_NONE);
  EXPECT_EQ(bill__price(&edge.b, 5.0), 0.0);
  us_bill(edge, 91);
  edge.b.bd_horizon_month = 3, edge.b.bd_horizon_day = 2, edge.b.bd_horizon_year = 2026;
  EXPECT_EQ(bill__holdyld(&edge.b, 98.0, 99.0), BD_NONE); // no holding period
}

TEST(Bills, BondEquivalentYearWithLeapDay) {
  // Bills from 2 March to 1 March: 364 days from 2026, when the year holds no 29 February, and
  // 365 days from 2027, when it holds 29 February 2028 and counts 366 days.
  struct Case {
    int32_t year;
    double n;
  } cases[] = {{2026, 365.0}, {2027, 366.0}};
  for (const Case &c : cases) {
    BondRecord r;
    r.settle(3, 2, c.year);
    r.maturity(3, 1, c.year + 1);
    r.b.bd_market = 16;
    get__calender__basis(&r.b);
    const double d = 4.0, t = serial(3, 1, c.year + 1) - serial(3, 2, c.year);
    const double price = 100.0 * (1.0 - d / 100.0 * t / 360.0);
    EXPECT_NEAR(bill__bey(&r.b, d), treasury_long_rate(t, c.n, price), 1e-9) << c.year;
  }
}

TEST(InterestAtMaturity, PriceAndYield) {
  // Dated 1 January 2000, maturity 1 January 2001, settled 1 July 2000, 5 % under actual/365:
  // 366 days of interest, 184 days to go, 182 accrued.
  BondRecord r;
  r.dated(1, 1, 2000);
  r.maturity(1, 1, 2001);
  r.settle(7, 1, 2000);
  r.coupons[0] = 5.0;
  r.b.bd_calc_type = BD_INTEREST_AT_MATURITY;
  r.b.bd_yield_basis = 8;
  const double full = (100.0 + 366.0 / 365.0 * 5.0) / (1.0 + 184.0 / 365.0 * 0.06);
  EXPECT_NEAR(biam__price(&r.b, 6.0), full - 182.0 / 365.0 * 5.0, 1e-10);
  r.b.bd_clean = 0;
  EXPECT_NEAR(biam__price(&r.b, 6.0), full, 1e-10);
  EXPECT_NEAR(biam__yield(&r.b, full), 6.0, 1e-10);
  EXPECT_NEAR(bond__yield(&r.b, full), 6.0, 1e-10);
  r.b.bd_tax_rate = 0.25;
  EXPECT_NEAR(biam__price(&r.b, 6.0), 0.75 * full, 1e-10);
  EXPECT_NEAR(biam__yield(&r.b, 0.75 * full), 6.0, 1e-10);
  r.b.bd_tax_rate = 0.99995;
  EXPECT_EQ(biam__price(&r.b, 6.0), BD_NONE);
  r.b.bd_tax_rate = 0.0;
  r.settle(1, 1, 2001);
  EXPECT_EQ(biam__yield(&r.b, 100.0), 0.0);
  // The build leaves one flow of face plus all interest, paid at maturity.
  r.settle(7, 1, 2000);
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  EXPECT_EQ(r.b.bd_n_flows, 1);
  EXPECT_EQ(r.b.bd_freq, 1);
  EXPECT_EQ(r.b.bd_discounting, 1);
  EXPECT_NEAR(r.b.bd_flows[0], 100.0 + 366.0 / 365.0 * 5.0, 1e-10);
}

TEST(MarketRules, JapaneseSimpleYield) {
  BondRecord r; // coupon 2, two years of 365 days, price 98
  r.settle(4, 1, 2026);
  r.maturity(4, 1, 2028);
  r.coupons[0] = 2.0;
  r.b.bd_market = 24;
  r.b.bd_basis = 8;
  r.b.bd_yield_basis = 11; // 2028's leap day is not counted: 730 days
  const double y = japan__yield(&r.b, 98.0);
  EXPECT_NEAR(y, (0.02 + 0.02 / 2.0) / 0.98 * 100.0, 1e-10);
  EXPECT_NEAR(japan__price(&r.b, y), 98.0, 1e-10);
  BondRecord z; // zero coupon, one year: compounded once
  z.settle(4, 1, 2026);
  z.maturity(4, 1, 2027);
  z.b.bd_market = 24;
  EXPECT_NEAR(japan__yield(&z.b, 95.18), (100.0 / 95.18 - 1.0) * 100.0, 1e-5);
}

TEST(MarketRules, WithholdingRoundingAndRateHistory) {
  struct Case {
    int32_t market, holder;
    double given, expected;
  } taxes[] = {{24, 111, 0, 0.15}, {24, 0, 0, 0.20}, {31, 105, 0, 0.0}, {31, 0, 0, 0.10},
               {39, 115, 0, 0.125}, {99, 0, 30, 0.30}, {77, 0, 5, 0.0}};
  for (const Case &c : taxes) {
    BondRecord r;
    r.b.bd_market = c.market;
    r.b.bd_tax_holder = c.holder;
    r.b.bd_tax_rate = c.given;
    get__withholding__tax(&r.b);
    EXPECT_NEAR(r.b.bd_tax_rate, c.expected, 1e-15) << c.market << " " << c.holder;
  }
  EXPECT_DOUBLE_EQ(bd_round_fract(2.346, 2), 2.35);
  EXPECT_DOUBLE_EQ(bd_round_fract(-2.346, 2), -2.34); // truncation toward zero after adding 0.5
  EXPECT_DOUBLE_EQ(bd_round_fract(2.3464, 3), 2.346);
  EXPECT_DOUBLE_EQ(bd_round_fract(2.3464, 4), 2.3464);

  const double rates[] = {4.0, 6.0, 8.0};
  const int32_t dates[] = {serial(1, 1, 2026), serial(7, 1, 2026), serial(1, 1, 2027)};
  // 1 March to 1 October 2026 under actual/365: 122 days at 4 %, then 92 days at 6 %.
  const double expected = 122.0 / 365.0 * 100.0 * 0.04 + 92.0 / 365.0 * 100.0 * 0.06;
  EXPECT_NEAR(bond__hist_accrued(3, 1, 2026, 10, 1, 2026, 8, 100.0, 3, rates, dates), expected, 1e-12);
  EXPECT_EQ(bond__hist_accrued(3, 1, 2026, 3, 1, 2026, 8, 100.0, 3, rates, dates), 0.0);
  EXPECT_EQ(bond__hist_accrued(3, 1, 2025, 3, 1, 2026, 8, 100.0, 3, rates, dates), BD_NONE);
}

TEST(MarketRules, ExDividend) {
  BondRecord r; // coupon 6 semi-annual, ex-date given; 30 days to a coupon of a 182-day period
  r.maturity(7, 15, 2030);
  r.settle(6, 15, 2026);
  r.coupons[0] = 6.0;
  r.b.bd_exdiv_month = 6, r.b.bd_exdiv_day = 15, r.b.bd_exdiv_year = 2026; // on settlement
  EXPECT_EQ(handle_exdividend(&r.b, 30, 182.0), 1);
  EXPECT_NEAR(r.b.bd_accrued, -30.0 / 182.0 * 3.0, 1e-12);
  EXPECT_EQ(r.b.bd_accrued_days, -30);
  r.b.bd_exdiv_day = 16; // one day after settlement
  EXPECT_EQ(handle_exdividend(&r.b, 30, 182.0), 0);
  BondRecord always; // mode 2 in a market without a rule: the previous coupon is the ex-date
  always.maturity(7, 15, 2030);
  always.settle(3, 1, 2026);
  always.b.bd_exdiv_mode = 2;
  always.b.bd_market = 77;
  EXPECT_EQ(handle_exdividend(&always.b, 136, 181.0), 1);
  EXPECT_EQ(always.b.bd_exdiv_day, 15);
}

TEST(MarketRules, ExDividendDatesByMarket) {
  // 1 June 2026 is a Monday, 11 March 2026 a Wednesday, 1 December 2025 a Monday.
  struct Case {
    int32_t market, mode;
    Mdy maturity, settle, exdate;
    int32_t ex;
    const char *why;
  } cases[] = {
    {32, 0, {7, 15, 2026}, {7, 10, 2026}, {7, 15, 2026}, 0, "last coupon: the coupon date itself"},
    {33, 0, {6, 15, 2030}, {5, 20, 2026}, {6, 1, 2026}, 0, "first Monday from the 1st"},
    {33, 0, {6, 15, 2030}, {6, 3, 2026}, {6, 1, 2026}, 1, "settled after that Monday"},
    {260, 0, {1, 6, 2030}, {11, 20, 2025}, {12, 1, 2025}, 0, "a 6 January coupon: 1 December"},
    {59, 0, {5, 31, 2030}, {5, 10, 2026}, {4, 30, 2026}, 1, "month end: the month end before"},
    {59, 0, {5, 15, 2030}, {5, 10, 2026}, {4, 15, 2026}, 1, "the coupon day a month earlier"},
    // 7 business days, Saturdays counting, before Wednesday 11 March: 10, 9, 7, 6, 5, 4, 3.
    {26, 0, {3, 11, 2030}, {3, 3, 2026}, {3, 3, 2026}, 1, "UK gilts: 7 business days"},
    {27, 4, {3, 11, 2030}, {1, 25, 2026}, {2, 11, 2026}, 1, "in the 21-day window"},
    {27, 3, {3, 11, 2030}, {1, 25, 2026}, {2, 11, 2026}, 0, "mode 3 keeps the coupon in the window"},
    {27, 4, {3, 11, 2030}, {1, 15, 2026}, {2, 11, 2026}, 0, "before the window"},
    {36, 3, {3, 11, 2030}, {3, 1, 2026}, {2, 9, 2026}, 0, "no window market: never in mode 3"},
  };
  for (const Case &c : cases) {
    BondRecord r;
    r.b.bd_market = c.market;
    r.b.bd_exdiv_mode = c.mode;
    r.maturity(c.maturity.m, c.maturity.d, c.maturity.y);
    r.settle(c.settle.m, c.settle.d, c.settle.y);
    r.coupons[0] = 5.0;
    EXPECT_EQ(handle_exdividend(&r.b, 10, 181.0), c.ex) << c.why;
    EXPECT_EQ(serial(r.b.bd_exdiv_month, r.b.bd_exdiv_day, r.b.bd_exdiv_year),
              serial(c.exdate.m, c.exdate.d, c.exdate.y))
        << c.why;
  }
}

} // namespace
