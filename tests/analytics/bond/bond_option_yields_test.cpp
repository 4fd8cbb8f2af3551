// Yields and prices to call and put dates: each must equal the yield (price) of the same bond
// cut at the option date and redeemed at the option price, built here as a record of its own;
// and the record must come back as it went in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analytics/bond/bond_fixture.h"

namespace {

// The 6 % semi-annual bond of the fixture to 15 January 2036.
void ten_year(BondRecord &r) { r.six_percent_to({1, 15, 2036}); }

struct Cut {
  double value, durn, convx, wal, last_interest;
};

// The bond matured at the option date and redeemed at the option price: on a coupon date a
// shorter bond, between coupon dates one whose last period runs from the coupon before.
Cut cut_at(Mdy option, double option_price, Mdy last_regular, bool solve_yield, double input) {
  BondRecord r;
  ten_year(r);
  r.maturity(option.m, option.d, option.y);
  if (last_regular.y) r.last_regular(last_regular.m, last_regular.d, last_regular.y);
  r.b.bd_redemption = option_price;
  const double v = solve_yield ? bond__yield(&r.b, input) : bond__price(&r.b, input);
  const double y = solve_yield ? v : input;
  const int32_t last = r.b.bd_n_flows - 1;
  const double interest = r.flows[last] - r.principal[last];
  return {v, bond__durn(&r.b, 1, y), bond__convx(&r.b, 0, 1, y), bond__wal(&r.b), interest};
}

struct Option {
  Mdy date;
  double price;
  Mdy last_regular; // of the cut bond; 0 when the date is a coupon date
  bool usable;
};

const Option kOptions[] = {
    {{1, 15, 2031}, 102.0, {0, 0, 0}, true},
    {{7, 15, 2033}, 101.0, {0, 0, 0}, true},
    {{4, 1, 2031}, 100.0, {1, 15, 2031}, true}, // between coupons: an odd last period
    {{3, 1, 2026}, 100.0, {0, 0, 0}, false},    // on settlement
    {{1, 15, 2037}, 100.0, {0, 0, 0}, false},   // after maturity
};
constexpr int32_t kN = 5;

TEST(OptionYields, EachEqualsTheBondCutAtItsDate) {
  for (bool solve_yield : {true, false}) {
    const double input = solve_yield ? 97.5 : 6.75;
    BondRecord r;
    ten_year(r);
    int32_t dates[kN];
    double prices[kN], interest[kN], values[kN], durn[kN], convx[kN], wal[kN], hi = 0, lo = 0;
    for (int32_t i = 0; i < kN; ++i)
      dates[i] = serial(kOptions[i].date.m, kOptions[i].date.d, kOptions[i].date.y), prices[i] = kOptions[i].price;
    const auto fn = solve_yield ? bond__yield_to_opt : bond__price_to_opt;
    const double to_maturity = fn(&r.b, input, kN, dates, prices, interest, values, &hi, &lo, durn, convx, wal);
    BondRecord plain;
    ten_year(plain);
    EXPECT_NEAR(to_maturity, solve_yield ? bond__yield(&plain.b, input) : bond__price(&plain.b, input), 1e-9);
    double expect_hi = to_maturity, expect_lo = to_maturity;
    for (int32_t i = 0; i < kN; ++i) {
      const Option &o = kOptions[i];
      if (!o.usable) {
        for (double v : {values[i], interest[i], durn[i], convx[i], wal[i]}) EXPECT_EQ(v, 0.0) << i;
        continue;
      }
      const Cut c = cut_at(o.date, o.price, o.last_regular, solve_yield, input);
      EXPECT_NEAR(values[i], c.value, 1e-9) << i;
      EXPECT_NEAR(durn[i], c.durn, 1e-9) << i;
      EXPECT_NEAR(convx[i], c.convx, 1e-9) << i;
      EXPECT_NEAR(wal[i], c.wal, 1e-9) << i;
      // Only the odd last period reports the interest paid on the option date.
      EXPECT_NEAR(interest[i], o.last_regular.y ? c.last_interest : 0.0, 1e-9) << i;
      expect_hi = std::max(expect_hi, c.value), expect_lo = std::min(expect_lo, c.value);
    }
    EXPECT_NEAR(hi, expect_hi, 1e-9);
    EXPECT_NEAR(lo, expect_lo, 1e-9);
    // A short period of 76 days pays part of a coupon.
    EXPECT_GT(interest[2], 1.0);
    EXPECT_LT(interest[2], 1.5);
  }
}

TEST(OptionYields, TheRecordComesBackAsItWent) {
  BondRecord r;
  ten_year(r);
  r.b.bd_sink_amounts = r.sink.data();
  r.b.bd_n_sink = 20;
  for (int32_t i = 0; i < 20; ++i) r.sink[i] = i % 4 == 3 ? 5.0 : 0.0;
  r.b.bd_redemption = 100.0;
  int32_t dates[12];
  double prices[12], yields[12];
  for (int32_t i = 0; i < 12; ++i) dates[i] = serial(1 + i % 12, 15, 2027 + i % 8), prices[i] = 100.0 + i / 4.0;
  const double ytm = bond__yield_to_opt(&r.b, 99.0, 12, dates, prices, nullptr, yields, nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  EXPECT_NE(ytm, BD_NONE);
  EXPECT_EQ(r.b.bd_redemption, 100.0);
  EXPECT_EQ(r.b.bd_n_sink, 20);
  for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(r.sink[i], i % 4 == 3 ? 5.0 : 0.0) << i;
  EXPECT_EQ(serial(r.b.bd_maturity_month, r.b.bd_maturity_day, r.b.bd_maturity_year), serial(1, 15, 2036));
  EXPECT_EQ(r.b.bd_last_regular_year, 0);
  EXPECT_EQ(r.b.bd_first_coupon_year, 0);
  EXPECT_EQ(r.b.bd_recalc, 1);
  EXPECT_EQ(r.b.bd_n_flows, 20); // the flows of the maturity run
}

TEST(OptionYields, RefusalsAndNoValidValue) {
  BondRecord r;
  ten_year(r);
  const int32_t dates[] = {serial(3, 1, 2026)};
  const double prices[] = {100.0};
  double y[1], hi = 0, lo = 0;
  EXPECT_EQ(bond__yield_to_opt(&r.b, 99.0, 0, dates, prices, nullptr, y, nullptr, nullptr, nullptr, nullptr, nullptr), BD_NONE);
  EXPECT_EQ(bond__yield_to_opt(&r.b, 99.0, 1, nullptr, prices, nullptr, y, nullptr, nullptr, nullptr, nullptr, nullptr), BD_NONE);
  EXPECT_EQ(bond__yield_to_opt(&r.b, 99.0, 1, dates, prices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), BD_NONE);
  // A price the bond cannot reach: no yield to maturity and none to the option.
  EXPECT_EQ(bond__yield_to_opt(&r.b, -1e9, 1, dates, prices, nullptr, y, &hi, &lo, nullptr, nullptr, nullptr), BD_NONE);
  EXPECT_EQ(hi, -999999.0);
  EXPECT_EQ(lo, 999999.0);
  BondRecord matured;
  matured.six_percent_to({1, 15, 2026}); // no coupon after settlement
  EXPECT_EQ(bond__price_to_opt(&matured.b, 5.0, 1, dates, prices, nullptr, y, nullptr, nullptr, nullptr, nullptr, nullptr), BD_NONE);
}

} // namespace
