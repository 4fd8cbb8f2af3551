// The spread over the yield curve in ocmo_stats on the plain fixture deal: mode 7 at methods 2
// and 3 finds the yield whose spread over the curve read at its own modified duration is the
// given spread; methods 0 and 1 add the spread to the curve read at the average life; outside
// mode 7 the spread of the yield over the curve is measured at the method's maturity. Curve
// readings and durations are computed here from the stream the call leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analytics/stats_stream.h"

namespace {

constexpr double NC = 9999999.0;

// Maturities in years and yields in percent of an upward curve.
const std::vector<double> kNodes = {0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 30.0};
const std::vector<double> kYields = {4.0, 4.2, 4.5, 4.7, 5.0, 5.4, 5.8};

struct CurveRun : StatsRun {
  std::vector<double> nodes = kNodes, yields = kYields;
  void use_curve(int32_t method) {
    h->ocmo_yldcrv_nodes = nodes.data();
    h->ocmo_yldcrv_vals = yields.data();
    h->ocmo_yldcrv_n_nodes = static_cast<int32_t>(nodes.size());
    h->ocmo_yldcrv_spread_method = method;
  }
  ~CurveRun() {
    if (!h) return;
    h->ocmo_yldcrv_nodes = nullptr;
    h->ocmo_yldcrv_vals = nullptr;
  }
};

// The curve at maturity m: linear between nodes, or the nearer node (the lower at the
// midpoint's left), flat beyond the ends.
double curve_at(const std::vector<double> &n, const std::vector<double> &v, double m,
                bool nearest) {
  if (m < n.front()) return v.front();
  if (m >= n.back()) return v.back();
  size_t k = 1;
  while (m >= n[k]) ++k;
  if (nearest) return m < (n[k - 1] + n[k]) / 2.0 ? v[k - 1] : v[k];
  return v[k - 1] + (v[k] - v[k - 1]) * (m - n[k - 1]) / (n[k] - n[k - 1]);
}

TEST(StatsCurveSpread, YieldAtASpreadOverTheCurveAtItsOwnDuration) {
  CurveRun d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  struct Case {
    int32_t method;
    bool nearest;
  } methods[] = {{2, false}, {3, true}};
  for (const Case &c : methods) {
    d.use_curve(c.method);
    for (int trno = 1; trno <= 3; ++trno) {
      for (double bp : {-80.0, 0.0, 35.0, 250.0}) {
        SCOPED_TRACE(std::to_string(c.method) + " tranche " + std::to_string(trno) + " at " +
                     std::to_string(bp));
        ASSERT_EQ(d.stats(trno, OCMOPY_YLDCRV_SPREAD, bp), 0) << d.last_error();
        const OCMO *h = d.h;
        const StatsStream s(h);
        const double y = h->ocmot_yield;
        ASSERT_NE(y, NC);
        const double D = s.mod_duration(y);
        EXPECT_NEAR(y - curve_at(kNodes, kYields, D, c.nearest), bp / 100.0, 1e-6);
        EXPECT_NEAR(h->ocmot_full_amount, s.pv(y), 1e-8 * s.pv(y));
        EXPECT_NEAR(h->ocmot_mod_duration, D, 1e-9);
        EXPECT_EQ(h->ocmot_yldcrv_spread, bp);
      }
    }
  }
}

// A flat curve: the curve yield does not depend on the duration, so a spread of 0 gives the
// curve's yield.
TEST(StatsCurveSpread, FlatCurveZeroSpreadIsTheCurveYield) {
  CurveRun d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  d.yields.assign(d.nodes.size(), 5.0);
  d.use_curve(2);
  ASSERT_EQ(d.stats(2, OCMOPY_YLDCRV_SPREAD, 0.0), 0) << d.last_error();
  EXPECT_NEAR(d.h->ocmot_yield, 5.0, 1e-8);
}

// Methods 0 and 1 read the curve at the average life (written as the maturity); outside mode 7
// the spread of the yield is measured in basis points at the method's maturity.
TEST(StatsCurveSpread, SpreadAtTheMethodsMaturity) {
  CurveRun d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  for (int32_t method : {0, 1, 2, 3}) {
    for (int trno : {1, 3}) {
      SCOPED_TRACE(std::to_string(method) + " tranche " + std::to_string(trno));
      const bool nearest = method % 2 == 1;
      d.use_curve(method);
      ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, 5.75), 0) << d.last_error();
      const OCMO *h = d.h;
      const double maturity = method < 2 ? h->ocmot_wal : h->ocmot_mod_duration;
      const double curve = curve_at(kNodes, kYields, maturity, nearest);
      EXPECT_NEAR(h->ocmot_yldcrv_spread, 100.0 * (5.75 - curve), 1e-9);
      if (!nearest) {
        EXPECT_NEAR(h->ocmot_yldcrv_maturity, maturity, 1e-12);
      }
      if (method >= 2) continue;
      ASSERT_EQ(d.stats(trno, OCMOPY_YLDCRV_SPREAD, 40.0), 0) << d.last_error();
      EXPECT_NEAR(d.h->ocmot_yield, curve + 0.4, 1e-9);
    }
  }
  // Without a curve the spread is not computable.
  d.h->ocmo_yldcrv_nodes = nullptr;
  ASSERT_EQ(d.stats(3, OCMOPY_YIELD, 5.75), 0) << d.last_error();
  EXPECT_EQ(d.h->ocmot_yldcrv_spread, NC);
  EXPECT_EQ(d.h->ocmot_yldcrv_maturity, NC);
}

} // namespace
