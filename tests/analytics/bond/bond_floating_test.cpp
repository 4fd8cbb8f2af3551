// Floating-rate bonds in the bond calculator: coupons projected from index and margin with
// multiplier, cap, floor and the largest rise per reset, and the discount margin that reprices
// the bond. Present values at a margin are worked out in the test from the built flows, their
// times and the index of each reset period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "analytics/bond/bond_fixture.h"

namespace {

// A quarterly floater under US Treasury conventions, settled on 1 March 2026, maturing on
// 15 March 2028, current coupon 5 %, resets with the coupons from 15 March 2026.
void quarterly_floater(BondRecord &r, const std::vector<double> &index, double margin) {
  r.settle(3, 1, 2026);
  r.maturity(3, 15, 2028);
  r.coupon_bond(15, 5.0, 4);
  for (size_t i = 0; i < index.size(); ++i) r.index[i] = index[i];
  r.b.bd_n_index = static_cast<int32_t>(index.size());
  r.margins[0] = margin;
  r.b.bd_n_margins = 1;
  r.b.bd_reset_freq = 4;
  r.b.bd_next_reset_month = 3, r.b.bd_next_reset_day = 15, r.b.bd_next_reset_year = 2026;
}

TEST(FloatingRate, CouponsFromIndexAndMargin) {
  const std::vector<double> index = {3.0, 3.5, 4.0, 6.0, 6.5}; // the last value holds on
  struct Case {
    const char *name;
    double mult, cap, floor, rise;
    bool settle_on_reset;
    double expected[9]; // entry 0 is the coupon in force
  } cases[] = {
    {"plain", 1.0, 0.0, 0.0, 0.0, false, {5.0, 4.5, 5.0, 7.0, 7.5, 7.5, 7.5, 7.5, 7.5}},
    {"cap 7: equal stays, above is cut", 1.0, 7.0, 0.0, 0.0, false, {5.0, 4.5, 5.0, 7.0, 7.0, 7.0, 7.0, 7.0, 7.0}},
    {"floor 4.8", 1.0, 0.0, 4.8, 0.0, false, {5.0, 4.8, 5.0, 7.0, 7.5, 7.5, 7.5, 7.5, 7.5}},
    {"rise at most 0.5 a reset", 1.0, 0.0, 0.0, 0.5, false, {5.0, 4.5, 5.0, 5.5, 6.0, 6.5, 7.0, 7.5, 7.5}},
    {"twice the index", 2.0, 0.0, 0.0, 0.0, false, {5.0, 8.0, 9.0, 13.0, 14.0, 14.0, 14.0, 14.0, 14.0}},
    {"reset on settlement, cap 6", 1.0, 6.0, 0.0, 0.0, true, {4.0, 4.5, 5.0, 6.0, 6.0, 6.0, 6.0, 6.0, 6.0}},
  };
  for (const Case &c : cases) {
    BondRecord r;
    quarterly_floater(r, index, 1.0);
    if (c.settle_on_reset) r.settle(3, 15, 2026);
    r.b.bd_index_mult = c.mult, r.b.bd_cap = c.cap, r.b.bd_floor = c.floor, r.b.bd_max_reset_rise = c.rise;
    // Eight resets from 15 March 2026 to 15 December 2027.
    EXPECT_EQ(bond__ratecalc(&r.b), 9) << c.name;
    ASSERT_EQ(r.b.bd_n_coupons, 9) << c.name;
    for (int32_t k = 0; k < 9; ++k) EXPECT_DOUBLE_EQ(r.coupons[k], c.expected[k]) << c.name << " " << k;
    EXPECT_EQ(r.b.bd_multi_reset, 0);
  }
}

TEST(FloatingRate, ResetAndCouponFrequenciesApart) {
  BondRecord monthly; // quarterly resets of a monthly-coupon bond: each rate covers 3 coupons
  quarterly_floater(monthly, {3.0, 4.0, 5.0}, 1.0);
  monthly.coupon_bond(15, 5.0, 12);
  bond__ratecalc(&monthly.b);
  const double expected[] = {5.0, 5.0, 5.0, 5.0, 6.0, 6.0, 6.0, 6.0, 6.0, 6.0};
  for (int32_t k = 0; k < 10; ++k) EXPECT_DOUBLE_EQ(monthly.coupons[k], expected[k]) << k;
  EXPECT_EQ(monthly.b.bd_n_coupons, 25); // the current one and 3 for each of 8 resets
  EXPECT_EQ(monthly.b.bd_multi_reset, 0);
  EXPECT_EQ(bond__calcflows(&monthly.b), 0);

  BondRecord quarterly; // monthly resets of a quarterly-coupon bond: one entry per reset
  quarterly_floater(quarterly, {3.0, 4.0, 5.0}, 1.0);
  quarterly.b.bd_reset_freq = 12;
  EXPECT_EQ(bond__ratecalc(&quarterly.b), 25); // 24 resets up to maturity
  EXPECT_EQ(quarterly.b.bd_n_coupons, 25);
  EXPECT_EQ(quarterly.b.bd_multi_reset, 1);

  BondRecord past; // no reset ahead and resets more frequent than coupons: nothing to project
  quarterly_floater(past, {3.0}, 1.0);
  past.b.bd_reset_freq = 12;
  past.b.bd_next_reset_year = 2025;
  EXPECT_EQ(bond__ratecalc(&past.b), 0);
  EXPECT_EQ(past.b.bd_n_coupons, 1);
  EXPECT_EQ(past.coupons[0], 5.0);

  BondRecord none; // no margins: the coupons stay
  quarterly_floater(none, {3.0}, 1.0);
  none.b.bd_n_margins = 0;
  EXPECT_EQ(bond__ratecalc(&none.b), 0);
  EXPECT_EQ(none.b.bd_n_coupons, 1);
}

int32_t days(Mdy a, Mdy b) { return serial(b.m, b.d, b.y) - serial(a.m, a.d, a.y); }

TEST(FloatingRate, SeveralResetsInOneCouponPeriod) {
  // Monthly resets of the quarterly floater: each coupon sums its reset sub-periods, each at
  // its own rate (entry j of the projected coupons is index j + 1) for its share of the days of
  // the coupon period. The first coupon counts from settlement, plus the accrued interest
  // given with the record when it is kept (mode 4).
  struct Case {
    Mdy next_reset;
    int32_t recalc;
    double accrued;
    // Coupon 1 (15 March to 15 June 2026, 92 days): its sub-periods and their entries.
    Mdy cuts[5];
    int32_t entries[4];
  } cases[] = {
    {{3, 15, 2026}, 1, 0.0, {{3, 15, 2026}, {4, 15, 2026}, {5, 15, 2026}, {6, 15, 2026}, {0, 0, 0}}, {1, 2, 3, -1}},
    {{3, 15, 2026}, 4, 0.5, {{3, 15, 2026}, {4, 15, 2026}, {5, 15, 2026}, {6, 15, 2026}, {0, 0, 0}}, {1, 2, 3, -1}},
    // Resets on the 20th: the sub-period begun on 20 February runs on into coupon 1.
    {{3, 20, 2026}, 1, 0.0, {{3, 15, 2026}, {3, 20, 2026}, {4, 20, 2026}, {5, 20, 2026}, {6, 15, 2026}}, {0, 1, 2, 3}},
  };
  for (const Case &c : cases) {
    BondRecord r;
    std::vector<double> index;
    for (int32_t j = 0; j < 12; ++j) index.push_back(3.0 + 0.2 * j);
    quarterly_floater(r, index, 1.0);
    r.b.bd_reset_freq = 12;
    r.b.bd_next_reset_month = c.next_reset.m, r.b.bd_next_reset_day = c.next_reset.d;
    bond__ratecalc(&r.b);
    ASSERT_EQ(r.b.bd_multi_reset, 1);
    r.b.bd_recalc = c.recalc;
    r.b.bd_accrued = c.accrued;
    ASSERT_EQ(bond__calcflows(&r.b), 0);
    ASSERT_EQ(r.b.bd_n_flows, 9);
    // Coupon 0: 14 of the 90 days from 15 December 2025 at the current 5 %.
    EXPECT_NEAR(r.interest[0], 5.0 / 4.0 * 14.0 / 90.0 + c.accrued, 1e-12);
    double expected = 0.0;
    for (int32_t s = 0; s < 4 && c.entries[s] >= 0; ++s)
      expected += r.coupons[c.entries[s]] / 4.0 * days(c.cuts[s], c.cuts[s + 1]) / 92.0;
    EXPECT_NEAR(r.interest[1], expected, 1e-12);
    EXPECT_DOUBLE_EQ(r.coupons[1], 4.2);
  }
}

// Compounding at the index of each flow's reset period plus the margin: with resets on the
// coupon dates, flow i is discounted at index entry i.
double value_at_margin(const BondRecord &r, double margin) {
  double pv = 0.0;
  for (int32_t i = 0; i < r.b.bd_n_flows; ++i) {
    const double I = r.index[std::min(i, r.b.bd_n_index - 1)];
    pv += r.flows[i] / std::pow(1.0 + (I + margin) / 400.0, r.times[i]);
  }
  return pv;
}

TEST(FloatingRate, DiscountMarginRepricesTheBond) {
  struct Case {
    std::vector<double> index;
    double yield;
  } cases[] = {{{4.0}, 6.0}, {{3.0, 3.5, 4.0, 6.0, 6.5}, 6.0}, {{3.0, 3.5, 4.0, 6.0, 6.5}, 2.0}};
  for (const Case &c : cases) {
    BondRecord r;
    quarterly_floater(r, c.index, 1.0);
    bond__ratecalc(&r.b);
    const double price = bond__price(&r.b, c.yield); // clean
    const double full = price + r.b.bd_accrued;
    const double dm = bond__disc_margin(&r.b, 0, c.yield);
    ASSERT_NE(dm, BD_NONE);
    EXPECT_NEAR(bd_domargin(&r.b, dm), value_at_margin(r, dm), 1e-9);
    // The margin is solved to 1e-4; the price moves by about 2 per 100 of margin here.
    EXPECT_NEAR(value_at_margin(r, dm), full, 5e-4);
    EXPECT_NEAR(bond__disc_margin(&r.b, 1, dm), price, 5e-4);
    // A flat index discounts every flow at the yield when the margin is the yield less it.
    if (c.index.size() == 1) {
      EXPECT_NEAR(dm, c.yield - c.index[0], 1e-4);
    }
  }
}

TEST(FloatingRate, SimpleDiscountingAndFailures) {
  BondRecord r;
  quarterly_floater(r, {3.0, 3.5, 4.0, 6.0, 6.5}, 1.0);
  bond__ratecalc(&r.b);
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  r.b.bd_discounting = 1;
  // From the last flow back, simply over its whole time: the walk back from maturity gives
  // flow i (i >= 1) index entry i - 1, and the flow up to the next reset entry 0.
  double pv = 0.0;
  for (int32_t i = r.b.bd_n_flows - 1; i >= 0; --i) {
    const double I = r.index[std::clamp(i - 1, 0, 4)];
    pv = (pv + r.flows[i]) / (1.0 + r.times[i] * (I + 0.5) / 100.0);
  }
  EXPECT_NEAR(bd_domargin(&r.b, 0.5), pv, 1e-9);

  BondRecord no_index;
  no_index.six_percent_to({1, 15, 2030});
  EXPECT_EQ(bond__disc_margin(&no_index.b, 0, 5.0), BD_NONE);
  EXPECT_EQ(bd_domargin(&no_index.b, 1.0), BD_NONE);
  // A margin of -400 % makes the compounding base vanish.
  r.b.bd_discounting = 0;
  EXPECT_EQ(bd_domargin(&r.b, -400.0 - r.index[0]), BD_NONE);
}

} // namespace
