// The per-period base at a spread over a yield curve, read on a handle other than the deal's
// own: curve and spread method must both come from the handle whose curve is read.
#include "analytics/stats/curve_spread.h"

#include <gtest/gtest.h>

#include "analytics/stats_fixture.h"
#include "support/taking_trap.h"

namespace {

TEST(CurveSpread, ReadsTheMethodFromTheHandleOfTheCurve) {
  // The deal's own handle has no curve and a method that would not interpolate: an explicit
  // yield of 50, or a method the lookup refuses.
  struct Case {
    int32_t deal_method;
    const char *why;
  } cases[] = {{5, "explicit yield on the deal's handle"}, {13, "unknown method on the deal's handle"}};
  for (const Case &c : cases) {
    StatsDeal d;
    d.handle.ocmo_yldcrv_spread_method = c.deal_method;
    d.handle.ocmo_yldcrv_explicit = 50.0;
    OCMO other{};
    SpreadCurve::put_on(other, 1); // nearest node: set aside while the reader lives
    TakingTrap trap(&d.deal);
    {
      cm_curve_spread reader(&d.deal, &other);
      EXPECT_EQ(other.ocmo_yldcrv_spread_method, 0) << c.why;
      double base = 0.0;
      // 2.25 months: a quarter of the way from 4.0 (2 months) to 5.0 (3 months); the nearest
      // node would give 4.0, the explicit yield 50.
      ASSERT_TRUE(reader.base_at(1.0, 2, 2.25 / 12.0, &base)) << c.why;
      EXPECT_DOUBLE_EQ(base, 1.0 + (1.0 + 4.25) / 200.0) << c.why;
      // Later maturities walk on from the node found: 8 months, 5 + 5/9 x 3.
      ASSERT_TRUE(reader.base_at(0.0, 1, 8.0 / 12.0, &base)) << c.why;
      EXPECT_NEAR(base, 1.0 + (5.0 + 5.0 / 9.0 * 3.0) / 100.0, 1e-12) << c.why;
    }
    EXPECT_TRUE(trap.messages.empty()) << c.why;
    EXPECT_EQ(other.ocmo_yldcrv_spread_method, 1) << c.why;
    EXPECT_EQ(d.handle.ocmo_yldcrv_spread_method, c.deal_method) << c.why;
  }
}

} // namespace
