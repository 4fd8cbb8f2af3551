// Price and yield, duration, convexity, average life, the first principal period and the money
// of a position, on a stream written into the utility memory block by hand. Every expected value
// is computed here from the stream and the pay dates.
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/pricing/tranche_measures.h"
#include "analytics/stats_fixture.h"
#include "support/taking_trap.h"

namespace {

// Results are compared with this marker by EXPECT_EQ, so it has to be an ordinary number: a NaN
// would not equal itself.
constexpr double NC = CMO_STATS_NOT_COMPUTABLE;

// The fourth-from-last use of the flag after the tranche number decides the direction: 1 turns a
// yield into a price, 0 a price into a yield. The price is first held against the hand-computed
// one and only then fed back, so two errors that cancel in the round trip still show.
TEST(TranchePrice, YieldToPriceAndBackOverYieldsAndFrequencies) {
  struct Case {
    int32_t freq; // 0: outside a statistics call, so the quote is semi-annual
    double yield;
  } cases[] = {{0, -5.0}, {0, -0.5}, {0, 0.0}, {0, 2.5}, {0, 7.25}, {0, 25.0},
               {12, -3.0}, {12, 0.0}, {12, 6.0}, {4, 11.5}};
  for (const Case &c : cases) {
    StatsDeal d;
    d.level_stream(36, 6.0);
    if (c.freq) {
      d.deal.stats.in_stats_call = 1;
      d.handle.ocmo_stats_yld_freq = c.freq;
    }
    const int32_t f = c.freq ? c.freq : 2;
    const double price = cmo__price(&d.deal, 1, 1, 0, c.yield, 0.0, 0.0, 0.0);
    EXPECT_NEAR(price, d.hand_price(c.yield, f), 1e-9 * d.hand_price(c.yield, f))
        << "f " << f << " y " << c.yield;
    EXPECT_NEAR(cmo__price(&d.deal, 1, 0, 0, price, 0.0, 0.0, 0.0), c.yield, 1e-6)
        << "f " << f << " y " << c.yield;
  }
}

TEST(TranchePrice, FarYieldsAreFoundByTheLaterBrackets) {
  // 500 lies only in the second bracket, -120 only in the fifth, 2000 only in the fourth.
  for (double y : {500.0, -120.0, 2000.0}) {
    StatsDeal d;
    d.level_stream(24, 8.0);
    const double price = d.hand_price(y, 2);
    // The tolerance widens with the yield: about 0.001 at 2000 but 0.000061 at -120.
    EXPECT_NEAR(cmo__price(&d.deal, 1, 0, 0, price, 0.0, 0.0, 0.0), y, 1e-6 + 5e-7 * std::fabs(y))
        << y;
  }
}

TEST(TranchePrice, StreamsThatCannotBePriced) {
  // With no periods the two directions differ: the price is a plain 0, while the yield has no
  // answer and gives the marker.
  StatsDeal empty;
  empty.stream(1000.0, {}, 5.0);
  EXPECT_EQ(cmo__price(&empty.deal, 1, 1, 0, 6.0, 0.0, 0.0, 0.0), 0.0);
  EXPECT_EQ(cmo__price(&empty.deal, 1, 0, 0, 100.0, 0.0, 0.0, 0.0), NC);

  // A stream of zeros prices at 0 at every yield: the search ends at a bracket end whose other
  // end prices the same, so the yield is not computable rather than that end.
  StatsDeal zeros;
  zeros.stream(0.0, {0.0, 0.0, 0.0}, 0.0);
  EXPECT_EQ(cmo__price(&zeros.deal, 1, 0, 0, 0.0, 0.0, 0.0, 0.0), NC);

  // A price above what any bracket reaches.
  StatsDeal d;
  d.level_stream(12, 5.0);
  EXPECT_EQ(cmo__price(&d.deal, 1, 0, 0, 1e9, 0.0, 0.0, 0.0), NC);
}

TEST(TranchePrice, BadTrancheNumber) {
  StatsDeal d;
  d.level_stream(12, 5.0);
  double got = 0.0;
  // The bad number is tried twice: d.run hands back the error text, while under TakingTrap the
  // call returns, so its value can be checked too.
  EXPECT_NE(d.run([&] { got = cmo__price(&d.deal, 2, 1, 0, 6.0, 0.0, 0.0, 0.0); }).find(
                "Bad tranche# 2"),
            std::string::npos);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cmo__price(&d.deal, 2, 1, 0, 6.0, 0.0, 0.0, 0.0), NC);
  EXPECT_TRUE(trap.took("Bad tranche# 2"));
}

TEST(TrancheRisk, DurationMatchesCentralDifferenceAndConvexityItsSum) {
  const double h = 1e-4;
  for (double y : {-2.0, 0.0, 6.0, 15.0}) {
    StatsDeal d;
    d.level_stream(60, 7.0);
    auto price = [&](double yy) { return cmo__price(&d.deal, 1, 1, 0, yy, 0.0, 0.0, 0.0); };
    const double p = price(y);
    // Yields are in percent, so the factor 100 turns the relative price change per point into
    // years. A price of 100 that falls by 0.0004 across the 0.0002 between the two yields gives
    // 2.0.
    const double fd = -(price(y + h) - price(y - h)) / (2.0 * h * p) * 100.0;
    EXPECT_NEAR(cmo__moddurn(&d.deal, &d.util, p, y), fd, 1e-4) << y;

    // Half-year discount base: a yield of 6 gives 1.03, and -2 gives 0.99.
    const double b = 1.0 + y / 200.0;
    double s2 = 0.0;
    for (int32_t i = 1; i <= d.periods(); ++i) {
      const double t = StatsDeal::t_of(i);
      // Second derivative of b^(-2t) by the yield as a fraction, which is t(t + 0.5) b^(-2t-2);
      // the b * b common to all terms is divided out after the loop.
      s2 += t * (t + 0.5) * d.cashflow[i] / std::pow(b, 2.0 * t);
    }
    EXPECT_NEAR(cmo__convexity(&d.deal, &d.util, p, y), s2 / (p * b * b) / 100.0, 1e-10) << y;
  }
}

// The marker passes through from either input, whereas a price at the 0.0001 limit or a yield of
// -200, where 1 - 200/200 leaves nothing to divide by, gives 0.
TEST(TrancheRisk, GuardsGiveZeroOrNotComputable) {
  struct Case {
    double price, yield, expect;
    const char *why;
  } cases[] = {
      {0.0001, 5.0, 0.0, "price not above 0.0001"},
      {NC, 5.0, NC, "price not computable"},
      {100.0, NC, NC, "yield not computable"},
      {100.0, -200.0, 0.0, "semi-annual base 0"},
  };
  for (const Case &c : cases) {
    StatsDeal d;
    d.level_stream(12, 5.0);
    EXPECT_EQ(cmo__moddurn(&d.deal, &d.util, c.price, c.yield), c.expect) << c.why;
    EXPECT_EQ(cmo__convexity(&d.deal, &d.util, c.price, c.yield), c.expect) << c.why;
  }
  StatsDeal empty;
  empty.stream(1000.0, {}, 5.0);
  EXPECT_EQ(cmo__moddurn(&empty.deal, &empty.util, 100.0, 5.0), 0.0);
}

TEST(TrancheWal, AverageLifeOfThePrincipalOnThePayDates) {
  struct Case {
    std::vector<double> prin;
    double b0;
    const char *why;
  } cases[] = {
      {{100.0, 200.0, 300.0, 400.0}, 1000.0, "paid off"},
      {{0.0, 0.0, 500.0}, 1000.0, "the balance left at the end counts as paid then"},
      {{300.0, -100.0, 800.0}, 1000.0, "a balance increase counts as nothing"},
  };
  for (const Case &c : cases) {
    StatsDeal d;
    d.stream(c.b0, c.prin, 6.0);
    double tw = 0.0, w = 0.0, tw_prin = 0.0, w_prin = 0.0;
    for (int32_t i = 1; i <= d.periods(); ++i) {
      double paid = d.balance[i - 1] - d.balance[i];
      // The last period then pays its whole opening balance, whatever its own principal was.
      if (i == d.periods()) paid += d.balance[i];
      paid = paid < 0.0 ? 0.0 : paid;
      tw += StatsDeal::t_of(i) * paid;
      w += paid;
      // The second measure weighs the principal itself and adds no final balance. For 300, -100,
      // 800 the weights are 300, 0, 800, so the divisor is 1,100 and not the opening 1,000.
      const double p = d.principal[i] < 0.0 ? 0.0 : d.principal[i];
      tw_prin += StatsDeal::t_of(i) * p;
      w_prin += p;
    }
    double first = 0.0, second = 0.0;
    EXPECT_NEAR(cmo__wal(&d.handle, &d.util, 0.0, &first, &second), tw / w, 1e-12) << c.why;
    EXPECT_NEAR(second, tw_prin / w_prin, 1e-12) << c.why;
  }
}

TEST(TrancheLockout, FirstPeriodWithPrincipalElseWithCashFlow) {
  // Without principal the coupon decides: period 1 at 6 %, 0 with no coupon. The last case
  // brackets the smallest amount that counts: 0.005 in period 1 is passed over, 0.02 in period 2
  // is taken.
  struct Case {
    std::vector<double> prin;
    double coupon;
    int32_t expect;
  } cases[] = {
      {{0.0, 0.0, 0.0, 10.0, 990.0}, 6.0, 4},
      {{0.0, 0.0, 0.0}, 6.0, 1},
      {{0.0, 0.0}, 0.0, 0},
      {{0.005, 0.02}, 0.0, 2},
  };
  for (const Case &c : cases) {
    StatsDeal d;
    d.stream(1000.0, c.prin, c.coupon);
    // Starting at -1 shows that the expected zeros were really written.
    int32_t a = -1, b = -1, e = -1;
    cmo__lockout(&d.util, &a, &b, &e);
    EXPECT_EQ(a, c.expect);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(e, 0);
  }
}

TEST(TrancheNetMoney, CurrentFacePricePlusAccrued) {
  // Half of 1,000,000 is 500,000 of current face; at 101.5 it costs 507,500, and 15 days of 6 % on
  // a 360-day year add 1,250, for 508,750 net.
  StatsDeal d;
  d.tr->t_settle_factor = 0.5;
  d.tr->t_settle_coupon = 6.0;
  d.tr->t_days_accrued = 15;
  double cur = 0, prin = 0, accr = 0, net = 0;
  cmo__netmoney(&d.deal, 1, 1e6, 101.5, &cur, &prin, &accr, &net);
  EXPECT_DOUBLE_EQ(cur, 500000.0);
  EXPECT_DOUBLE_EQ(prin, 507500.0);
  EXPECT_DOUBLE_EQ(accr, 500000.0 * 0.06 * 15.0 / 360.0);
  EXPECT_DOUBLE_EQ(net, 507500.0 + 1250.0);

  // The outputs still hold the good call's amounts on entry, so finding the marker proves that the
  // failing call overwrote them.
  for (int32_t bad : {-1, 2}) {
    TakingTrap trap(&d.deal);
    cmo__netmoney(&d.deal, bad, 1e6, 101.5, &cur, &prin, &accr, &net);
    EXPECT_TRUE(trap.took("Bad tranche# " + std::to_string(bad))) << bad;
    EXPECT_EQ(net, NC);
    EXPECT_EQ(cur, NC);
  }
}

} // namespace
