// The collateral projection of one bond onto a pool's monthly vectors: a bullet bond's coupons
// by hand, scheduled and par calls, a retired bond, and the failures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// The projection's header (with the deal record) comes first: a business-day enum behind it has
// a member named like the bond calculator's BD_NONE macro.
#include "analytics/bondpools/pi_bond_calc.h"

#include "analytics/bond/bond_fixture.h"
#include "analytics/bondpools/pibond_fixture.h"
#include "api/ocmo_pibond.h"

namespace {

constexpr int32_t kSettle = 20250115;
constexpr int32_t kCapacity = 360; // the deal's periods; the vectors hold 21 more

// A domestic US corporate: one million at 6 % semi-annual, 30/360, maturing 15 January 2027.
pibond bullet() { return domestic_corporate(20240115, 20240715, 20270115); }

struct Pool {
  std::vector<double> principal, interest, cash, balance, sched;
  Pool() : principal(kCapacity + 21), interest(kCapacity + 21), cash(kCapacity + 21),
           balance(kCapacity + 21), sched(kCapacity + 21) {}
  pibond_targets targets() {
    return {principal.data(), interest.data(), cash.data(), balance.data(), sched.data()};
  }
};

struct Projection {
  BondRecord r;
  Pool pool;
  int32_t run(pibond &p, int32_t optional_redeems = 0) {
    r.b.bd_sink_amounts = r.sink.data();
    pibond_run run;
    run.settle = kSettle;
    run.optional_redeems = optional_redeems;
    run.capacity = kCapacity;
    return pibond_project(nullptr, &p, &r.b, run, pool.targets());
  }
};

// Month index of each flow and what it pays, worked out by hand from the coupon dates.
struct Flow {
  int32_t month;
  double interest, principal;
};

void expect_flows(const Projection &x, const std::vector<Flow> &flows, double face) {
  double balance = face;
  size_t next = 0;
  for (int32_t k = 0; k <= flows.back().month; ++k) {
    double want_i = 0.0, want_p = 0.0;
    if (next < flows.size() && flows[next].month == k) {
      want_i = flows[next].interest, want_p = flows[next].principal;
      ++next;
    }
    balance -= want_p;
    EXPECT_NEAR(x.pool.interest[k], want_i, 1e-6) << "month " << k;
    EXPECT_NEAR(x.pool.principal[k], want_p, 1e-6) << "month " << k;
    EXPECT_NEAR(x.pool.sched[k], want_p, 1e-6) << "month " << k;
    EXPECT_NEAR(x.pool.cash[k], want_i + want_p, 1e-6) << "month " << k;
    EXPECT_NEAR(x.pool.balance[k], balance, 1e-6) << "month " << k;
  }
}

TEST(PibondProject, BulletBondCouponsLandInTheirMonths) {
  // Coupons of 1,000,000 x 6 % / 2 = 30,000 on 15 July and 15 January: 6, 12, 18 and 24 months
  // after the January 2025 settlement; the face comes back with the last one.
  pibond p = bullet();
  Projection x;
  ASSERT_EQ(x.run(p), 24);
  expect_flows(x, {{6, 30000, 0}, {12, 30000, 0}, {18, 30000, 0}, {24, 30000, 1000000}}, 1000000);
  EXPECT_EQ(x.r.b.bd_recalc, 0) << "the flows stay current for the statistics";
}

TEST(PibondProject, OptionalCalls) {
  // The block's schedule vectors are its own (not const): the tests lend it theirs.
  int32_t on_coupon[] = {20260115};
  double at_par[] = {100.0};
  int32_t past[] = {20240115};
  int32_t between[] = {20251015};
  double premium[] = {102.0};
  struct Case {
    const char *why;
    int32_t *dates;
    double *prices;
    const char *call_code;
    int32_t optional_redeems, months;
    std::vector<Flow> flows;
  };
  const Case cases[] = {
      {"a call on a coupon date ends the bond there", on_coupon, at_par, "", 1, 12,
       {{6, 30000, 0}, {12, 30000, 1000000}}},
      // Off a coupon date after the next coupon: an odd last period of three months, 30/360
      // interest 1,000,000 x 6 % x 90 / 360.
      {"a call between coupons after the next one: odd last period", between, at_par, "", 1, 9,
       {{6, 30000, 0}, {9, 15000, 1000000}}},
      {"calls switched off: the bond runs to maturity", on_coupon, at_par, "", 0, 24,
       {{6, 30000, 0}, {12, 30000, 0}, {18, 30000, 0}, {24, 30000, 1000000}}},
      {"schedule run out, call code 10: no call", past, premium, "10", 1, 24,
       {{6, 30000, 0}, {12, 30000, 0}, {18, 30000, 0}, {24, 30000, 1000000}}},
      // Called at par the day after settlement: one day of 30/360 interest, 1,000,000 x 6 % /
      // 360, in the settlement month, which the spread puts at index 1.
      {"schedule run out, call code 20: par the day after settlement", past, premium, "20", 1, 1,
       {{1, 1000000 * 0.06 / 360, 1000000}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    pibond p = bullet();
    p.pib_n_calls = 1, p.pib_call_dates = c.dates, p.pib_call_prices = c.prices;
    std::strcpy(p.pib_call_code, c.call_code);
    Projection x;
    ASSERT_EQ(x.run(p, c.optional_redeems), c.months);
    expect_flows(x, c.flows, 1000000);
  }
}

TEST(PibondProject, CalledSinkingBondSinksToTheCall) {
  // 100,000 sinks on 15 January 2026; the call on 15 July 2026 redeems the 900,000 left at its
  // price. Interest is 30,000 a half-year on the million, then 27,000 on the 900,000.
  int32_t sink_dates[] = {20260115};
  double sink_amounts[] = {100000.0};
  int32_t call_dates[] = {20260715};
  for (double price : {100.0, 102.0}) {
    SCOPED_TRACE(price);
    pibond p = bullet();
    p.pib_n_sink = 1, p.pib_sink_dates = sink_dates, p.pib_sink_amounts = sink_amounts;
    p.pib_n_calls = 1, p.pib_call_dates = call_dates, p.pib_call_prices = &price;
    Projection x;
    ASSERT_EQ(x.run(p, 1), 18);
    EXPECT_NEAR(x.pool.principal[18], 900000.0 * price / 100.0, 1e-6);
    if (price == 100.0)
      expect_flows(x, {{6, 30000, 0}, {12, 30000, 100000}, {18, 27000, 900000}}, 1000000);
  }
}

TEST(PibondProject, RetiredBondRedeemsOnItsEarlyDate) {
  pibond p = bullet();
  p.pib_retired = 1;
  p.pib_early_date = 20260115;
  p.pib_early_kind = 'A';
  p.pib_redeem_date = 20251015;
  Projection x;
  ASSERT_EQ(x.run(p), 12);
  EXPECT_EQ(x.r.b.bd_maturity_year * 10000 + x.r.b.bd_maturity_month * 100 + x.r.b.bd_maturity_day,
            20260115);
  EXPECT_DOUBLE_EQ(x.r.b.bd_face, 0.001);
  EXPECT_NEAR(x.pool.interest[6], 0.001 * 0.03, 1e-12) << "coupons on the token face";
  EXPECT_NEAR(x.pool.principal[12], 0.001, 1e-12) << "and the token face repaid";
  EXPECT_NEAR(x.pool.balance[12], 0.0, 1e-12);

  p.pib_early_kind = 'B'; // not an early redemption of kind A: the redemption date holds
  Projection y;
  ASSERT_EQ(y.run(p), 9);
}

TEST(PibondProject, Failures) {
  pibond p = bullet();
  p.pib_maturity = 20271340;
  Projection x;
  EXPECT_EQ(x.run(p), -1) << "no valid maturity";

  pibond q = bullet();
  Projection y;
  y.r.b.bd_coupons = nullptr;
  EXPECT_EQ(y.run(q), -1) << "a record without its coupon vector";
}

} // namespace
