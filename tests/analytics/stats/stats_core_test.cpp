// The statistics value function: the tranche path through the calendar method, the caller's
// stream through the per-period core, and the core's guards.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "analytics/stats/stats_core.h"
#include "analytics/stats_fixture.h"
#include "support/taking_trap.h"

namespace {

constexpr double NC = 9999999.0;

// A caller's stream on the handle: flows of `amount` on the 15th of each month from February
// 2024, discounted from 20240115 (30/360: period i is 30 i days away).
struct CallerStream : StatsDeal {
  ocmot_statsparam rec;
  std::vector<double> flows;
  explicit CallerStream(int32_t n, double amount = 25.0) {
    flows.assign(static_cast<size_t>(n + 1), amount);
    flows[0] = 0.0;
    rec.sp_start_date = 20240115;
    rec.sp_nper = n;
    rec.sp_vcashflow = flows.data();
    rec.sp_vdates.assign(static_cast<size_t>(n + 1), 0);
    int32_t date = 20240215;
    for (int32_t i = 1; i <= n; ++i, date = date % 10000 / 100 == 12 ? date + 10000 - 1100 : date + 100)
      rec.sp_vdates[static_cast<size_t>(i)] = date;
    handle.ocmot_statsparam = &rec;
    deal.stats.stats_trno = CMO_STATS_TRNO_STATSPARAM;
  }
  double hand(int32_t method, double y, int32_t f, int32_t n) const {
    double s = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
      const double t = 30.0 * i / 360.0;
      const double d = std::pow(1.0 + y / (100.0 * f), f * t);
      const double w = method == 0 ? 1.0 : method == 1 ? t : t * (t + 0.5);
      s += w * flows[static_cast<size_t>(i)] / d;
    }
    return s;
  }
};

TEST(StatsCore, CallerStreamMethodsAtTheQuotedFrequency) {
  struct Case {
    int8_t method;
    int32_t freq; // 0: outside a statistics call (semi-annual)
    double y;
  } cases[] = {{CMO_STATS_PV, 0, 6.0}, {CMO_STATS_PV, 12, -4.0}, {CMO_STATS_TIME_PV, 0, 3.0},
               {CMO_STATS_CONVEX_PV, 4, 9.0}};
  for (const Case &c : cases) {
    CallerStream d(14);
    d.deal.stats.stats_method = c.method;
    if (c.freq) {
      d.deal.stats.in_stats_call = 1;
      d.handle.ocmo_stats_yld_freq = c.freq;
    }
    EXPECT_NEAR(cmo_stats_docalc(&d.deal, c.y), d.hand(c.method, c.y, c.freq ? c.freq : 2, 14),
                1e-10)
        << int(c.method) << " " << c.freq;
    EXPECT_EQ(d.deal.stats.statsparamp->sp_freq, c.freq ? c.freq : 2);
  }
}

TEST(StatsCore, CallerStreamLagCutOffAndOverride) {
  CallerStream lag(10);
  lag.rec.sp_index_lag = 3; // the last three periods are not discounted
  EXPECT_NEAR(cmo_stats_docalc(&lag.deal, 5.0), lag.hand(0, 5.0, 2, 7), 1e-10);

  CallerStream cut(4, 4.0);
  cut.flows[2] = 9.0;
  cut.handle.ocmo_stats_cf_cutoff = 4.0; // flows at or below 4 count as 0
  EXPECT_NEAR(cmo_stats_docalc(&cut.deal, 0.0), 9.0, 1e-12);

  // The deal's own record names an override: its stream is used instead of the handle's.
  CallerStream over(6);
  CallerStream other(3, 100.0);
  over.deal.stats.statsparamp = std::make_unique<ocmot_statsparam>();
  over.deal.stats.statsparamp->sp_override = &other.rec;
  EXPECT_NEAR(cmo_stats_docalc(&over.deal, 5.0), other.hand(0, 5.0, 2, 3), 1e-10);
}

TEST(StatsCore, CallerStreamGuards) {
  CallerStream vec(3);
  vec.rec.sp_daycount = DC_VECTOR; // per-period codes without their vector
  EXPECT_EQ(cmo_stats_docalc(&vec.deal, 5.0), NC);

  CallerStream zero(3);
  EXPECT_EQ(cmo_stats_docalc(&zero.deal, -200.0), NC);
  // The weighted sums have no factor at a base at or below 0 (they would divide by 0).
  for (int8_t method : {CMO_STATS_TIME_PV, CMO_STATS_CONVEX_PV}) {
    zero.deal.stats.stats_method = method;
    EXPECT_EQ(cmo_stats_docalc(&zero.deal, -250.0), NC) << int(method);
  }
  zero.deal.stats.stats_method = CMO_STATS_PV;

  CallerStream none(3);
  none.handle.ocmot_statsparam = nullptr;
  EXPECT_EQ(cmo_stats_docalc(&none.deal, 5.0), NC);

  CallerStream big(3, 1e20);
  EXPECT_EQ(cmo_stats_docalc(&big.deal, 0.0), NC);

  // The margin needs the record's vector of its index.
  CallerStream dm(3);
  dm.deal.stats.stats_method = CMO_STATS_DISC_MARGIN;
  dm.deal.stats.dm_index = 2;
  TakingTrap trap(&dm.deal);
  EXPECT_EQ(cmo_stats_docalc(&dm.deal, 1.0), NC);
  EXPECT_TRUE(trap.messages.empty());
}

// The margin over a caller's stream that resets every third month (periods 3 and 6): each flow
// is discounted at the index of its coupon period plus the margin, simple interest from the last
// reset, compounding at each reset; the index of the coupon period is the record's vector at
// the reset's own period (plus the lag), raised to the floor.
TEST(StatsCore, CallerStreamDiscountMargin) {
  struct Case {
    int32_t freq, lag;
    double floor, margin;
    const char *why;
  } cases[] = {
      {12, 0, 0.0, 1.5, "monthly margin"},
      {12, 0, 0.0, -0.75, "negative margin"},
      {2, 0, 0.0, 1.5, "semi-annual margin, at its monthly equivalent"},
      {12, 1, 0.0, 1.5, "a lag of one: one entry later, one period fewer"},
      {12, 0, 4.4, 1.5, "the floor lifts the low index values"},
  };
  const std::vector<double> index = {3.9, 4.0, 4.1, 4.2, 4.3, 4.5, 4.8, 5.0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    CallerStream d(6);
    d.rec.sp_vreset_dates.assign(7, 0);
    d.rec.sp_vreset_dates[3] = d.rec.sp_vdates[3];
    d.rec.sp_vreset_dates[6] = d.rec.sp_vdates[6];
    d.rec.sp_index_lag = c.lag;
    auto values = std::make_unique<ocmot_index_values>();
    values->iv_index = 2;
    values->iv_values = index;
    values->iv_n = static_cast<int32_t>(index.size());
    d.rec.sp_index_list = std::move(values);
    d.deal.stats.stats_method = CMO_STATS_DISC_MARGIN;
    d.deal.stats.dm_index = 2;
    d.deal.stats.dm_index_floor = c.floor;
    d.deal.stats.in_stats_call = 1;
    d.handle.ocmo_stats_yld_freq = c.freq;

    auto rate = [&](int32_t j) {
      double x = index[static_cast<size_t>(j + c.lag)];
      if (c.floor != 0.0 && x < c.floor) x = c.floor;
      const double y = x + c.margin;
      return c.freq == 12 ? y / 100.0 : 12.0 * (std::pow(1.0 + y / 200.0, 1.0 / 6.0) - 1.0);
    };
    double expected = 0.0, kept = 1.0;
    const int32_t n = 6 - c.lag;
    for (int32_t i = 1; i <= n; ++i) {
      const int32_t reset = i <= 3 ? 3 : 6;
      const double months = i <= 3 ? i : i - 3;
      const double D = kept * (1.0 + rate(reset) * 30.0 * months / 360.0);
      expected += d.flows[static_cast<size_t>(i)] / D;
      if (i == 3) kept = D;
    }
    EXPECT_NEAR(cmo_stats_docalc(&d.deal, c.margin), expected, 1e-10);
  }
}

TEST(StatsCore, TranchePathUsesTheUtilityBlockAndTheFirstTranche) {
  for (int32_t trno : {1, CMO_STATS_TRNO_FIRST}) {
    StatsDeal d;
    d.level_stream(12, 6.0);
    d.deal.stats.stats_trno = trno;
    // Without a tranche number the first tranche's dates are not used: the stream is paid from
    // the settlement date plus the handle's delay, 24 days here, then monthly.
    d.handle.ocmot_delay_days = trno < 0 ? 24 : 0;
    EXPECT_NEAR(cmo_stats_docalc(&d.deal, 6.0), d.hand_price(6.0, 2), 1e-10) << trno;
  }
  StatsDeal bad;
  bad.level_stream(12, 6.0);
  bad.deal.stats.stats_trno = 5;
  TakingTrap trap(&bad.deal);
  EXPECT_EQ(cmo_stats_docalc(&bad.deal, 6.0), NC);
  EXPECT_TRUE(trap.took("Bad tranche# 5"));
}

TEST(StatsCore, AverageLifeIsOnThirtyThreeSixtyUnlessTheStageFlagSaysSo) {
  // The block counts ACTUAL365, but the average life keeps 30/360 without the flag 0x40.
  StatsDeal d;
  d.stream(200.0, {100.0, 100.0}, 6.0);
  d.blk->blk_base_stage.stage_daycount = std::make_unique<daycount>();
  d.blk->blk_base_stage.stage_daycount->method = DC_ACTUAL365;
  d.deal.stats.stats_method = CMO_STATS_WAL;
  EXPECT_NEAR(cmo_stats_docalc(&d.deal, 0.0), (StatsDeal::t_of(1) + StatsDeal::t_of(2)) / 2.0,
              1e-12);
  d.deal.stats.stats_method = CMO_STATS_PV;
  EXPECT_NEAR(cmo_stats_docalc(&d.deal, 0.0), d.cashflow[1] + d.cashflow[2], 1e-12);
  d.deal.stats.stats_method = CMO_STATS_TIME_PV; // 24 and 55 actual days
  EXPECT_NEAR(cmo_stats_docalc(&d.deal, 0.0), 24.0 / 365 * d.cashflow[1] + 55.0 / 365 * d.cashflow[2],
              1e-12);
}

// A caller's stream priced with the price/yield mode on: the rate is a spread over the handle's
// yield curve, read at each period's maturity; the handle's spread method is back as it was.
TEST(StatsCore, CallerStreamAtASpreadOverTheCurve) {
  for (const SpreadCurve::Case &c : SpreadCurve::cases) {
    CallerStream d(4, 100.0);
    SpreadCurve::put_on(d.handle, c.handle_method);
    d.deal.stats.stats_method = CMO_STATS_PV;
    d.deal.stats.stats_py_mode = 1;
    d.deal.stats.in_stats_call = 1;
    d.handle.ocmo_stats_yld_freq = c.freq;
    EXPECT_NEAR(cmo_stats_docalc(&d.deal, c.spread), c.pv, 1e-9) << c.why;
    EXPECT_EQ(d.handle.ocmo_yldcrv_spread_method, c.handle_method) << c.why;
    EXPECT_EQ(d.deal.stats.statsparamp->sp_ocmop, &d.handle);
  }
}

TEST(StatsCore, CurveLookupRefusedIsNotComputable) {
  struct Case {
    bool nodes, values;
    const char *message;
  } cases[] = {
      {false, true, "OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_nodes vector"},
      {true, false, "OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_vals vector"},
  };
  for (const Case &c : cases) {
    CallerStream d(4, 100.0);
    SpreadCurve::put_on(d.handle, 3);
    if (!c.nodes) d.handle.ocmo_yldcrv_nodes = nullptr;
    if (!c.values) d.handle.ocmo_yldcrv_vals = nullptr;
    d.deal.stats.stats_method = CMO_STATS_PV;
    d.deal.stats.stats_py_mode = 1;
    TakingTrap trap(&d.deal);
    EXPECT_EQ(cmo_stats_docalc(&d.deal, 1.0), NC) << c.message;
    EXPECT_TRUE(trap.took(c.message)) << c.message;
    EXPECT_EQ(d.handle.ocmo_yldcrv_spread_method, 3) << c.message;
  }
}

} // namespace
