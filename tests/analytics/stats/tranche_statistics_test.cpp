// ocmo_stats on the tranches of the plain fixture deal after a run at 6 CPR: price and yield
// both ways, duration and convexity of each tranche, the windows and marks of mode 0, the
// refusals in their order and the run stage the calls leave. Every expected number is
// worked out here from the cash flows and pay dates the call leaves in the handle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "deal/record/deal.h"

namespace {

constexpr double NC = 9999999.0;

struct RunDeal : OpenedDeal {
  RunDeal() : OpenedDeal("PLAINRUN") {}
  bool run() {
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
  int stats(int trno, int mode, double value) { return ocmo_stats(h, trno, 0.0, mode, value); }
};

// Days between two yyyymmdd dates on the 30/360 calendar (US bond basis), over 360.
double years_30_360(int32_t from, int32_t to) {
  int32_t d1 = from % 100, d2 = to % 100;
  const int32_t m1 = from / 100 % 100, m2 = to / 100 % 100;
  const int32_t y1 = from / 10000, y2 = to / 10000;
  if (d1 == 31) d1 = 30;
  if (d2 == 31 && d1 >= 30) d2 = 30;
  return ((y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1)) / 360.0;
}

// The stream the last call left: year fraction from settlement and cash flow of each period.
struct Stream {
  std::vector<double> t, cf;
  explicit Stream(const RunDeal &d) {
    const OCMO *h = d.h;
    const int32_t settle = d.deal()->settle_date;
    for (int32_t i = 1; i <= h->ocmot_matures; ++i) {
      t.push_back(years_30_360(settle, h->ocmot_vpaydates[i]));
      cf.push_back(h->ocmot_vcashflow[i]);
    }
  }
  // Present value at yield y quoted semi-annually.
  double pv(double y) const {
    double p = 0.0;
    for (size_t i = 0; i < t.size(); ++i) p += cf[i] / std::pow(1.0 + y / 200.0, 2.0 * t[i]);
    return p;
  }
};

TEST(TrancheStatistics, YieldToPriceAndBackForEveryTranche) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  // 500 % is found only by the search's second bracket.
  for (int trno = 1; trno <= 3; ++trno) {
    for (double y : {-3.0, -0.25, 0.0, 4.0, 5.25, 9.5, 40.0, 500.0}) {
      SCOPED_TRACE(std::to_string(trno) + " at " + std::to_string(y));
      ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y), 0) << d.last_error();
      const Stream s(d);
      ASSERT_FALSE(s.t.empty());
      EXPECT_NEAR(d.h->ocmot_full_amount, s.pv(y), 1e-8 * s.pv(y));
      const double full = d.h->ocmot_full_amount;
      ASSERT_EQ(d.stats(trno, OCMOPY_FULL_AMOUNT, full), 0) << d.last_error();
      // The search stops within 1e-6 of the yield, relatively so far out.
      EXPECT_NEAR(d.h->ocmot_yield, y, std::max(1e-6, 1e-7 * std::fabs(y)));
      EXPECT_EQ(d.h->ocmo_run_stage, 5);
      EXPECT_EQ(d.h->ocmot_trancheno, trno);
    }
  }
}

TEST(TrancheStatistics, DurationAndConvexity) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  for (int trno = 1; trno <= 3; ++trno) {
    SCOPED_TRACE(trno);
    const double y = 5.5;
    ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y), 0) << d.last_error();
    const OCMO *h = d.h;
    const Stream s(d);
    double conv = 0.0;
    const double b = 1.0 + y / 200.0;
    for (size_t i = 0; i < s.t.size(); ++i)
      conv += s.t[i] * (s.t[i] + 0.5) * s.cf[i] / std::pow(b, 2.0 * s.t[i]);
    const double full = h->ocmot_full_amount;
    EXPECT_NEAR(h->ocmot_convexity, conv / (full * b * b) / 100.0, 1e-9);

    // Modified duration against a central difference of the engine's own price.
    const double dur = h->ocmot_mod_duration;
    const double hh = 1e-4;
    ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y + hh), 0);
    const double up = d.h->ocmot_full_amount;
    ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y - hh), 0);
    const double down = d.h->ocmot_full_amount;
    EXPECT_NEAR(dur, -(up - down) / (2.0 * hh * full) * 100.0, 1e-4);
  }
}

TEST(TrancheStatistics, ModeZeroSetsThePositionAndMarksTheRest) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  ASSERT_EQ(d.stats(2, OCMOPY_CASHFLOWS, 0.0), 0) << d.last_error();
  const OCMO *h = d.h;
  EXPECT_EQ(h->ocmot_price, 0.0);
  EXPECT_EQ(h->ocmot_full_price, 0.0);
  for (double v : {h->ocmot_price_amount, h->ocmot_full_amount, h->ocmot_yield,
                   h->ocmot_mod_duration, h->ocmot_convexity, h->ocmot_netmoney,
                   h->ocmot_wal, h->ocmot_disc_margin})
    EXPECT_EQ(v, NC);
  // B takes principal only once A is paid down.
  EXPECT_GT(h->ocmot_lockout, 1);
  EXPECT_GE(h->ocmot_last_prin_per, h->ocmot_lockout);
  EXPECT_GE(h->ocmot_matures, h->ocmot_last_prin_per);
  EXPECT_EQ(h->ocmot_vprincipal[h->ocmot_lockout - 1], 0.0);
  EXPECT_GT(h->ocmot_vprincipal[h->ocmot_lockout], 0.01);
  EXPECT_EQ(h->ocmo_run_stage, 5);
}

TEST(TrancheStatistics, RefusalsInOrderAndTheRunStageTheyLeave) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  EXPECT_NE(d.stats(1, OCMOPY_YIELD, 5.0), 0);
  EXPECT_EQ(d.last_error(), "OCMO_STATS: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD");
  EXPECT_EQ(d.h->ocmo_run_stage, 1);
  ASSERT_TRUE(d.run()) << d.last_error();
  struct Case {
    int trno, mode;
    const char *message;
  } cases[] = {
      {4, OCMOPY_YIELD, "OCMO_STATS:  tranche number 4 > ntranches 3 "},
      {1, 12, "OCMO_STATS:  bad price/yield mode"},
      {OCMO_TRANCHE_OVERRIDE, OCMOPY_YIELD,
       "OCMO_STATS: A previous call to OCMO_STATS is required to override tranche cashflows"},
  };
  for (const Case &c : cases) {
    EXPECT_NE(d.stats(c.trno, c.mode, 5.0), 0) << c.message;
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(d.h->ocmo_run_stage, 4) << c.message;
  }
  ASSERT_EQ(d.stats(1, OCMOPY_YIELD, 5.0), 0) << d.last_error();
  EXPECT_EQ(d.h->ocmo_run_stage, 5);
  EXPECT_NE(d.stats(4, OCMOPY_YIELD, 5.0), 0);
  EXPECT_EQ(d.h->ocmo_run_stage, 5) << "a failure puts back the stage it found";
}

} // namespace

