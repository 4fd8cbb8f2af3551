// Reading a yield curve at a maturity by the handle's spread method, on the plain fixture deal's
// handle. Curve: nodes 1, 2, 5 years with yields 4.0, 5.0, 8.0 (between 2 and 5 the line rises
// 1.0 a year).
#include "analytics/stats/yield_curve.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "support/taking_trap.h"

namespace {

const double kNodes[] = {1.0, 2.0, 5.0};
const double kValues[] = {4.0, 5.0, 8.0};

using Opened = OpenedDeal;

TEST(YieldCurve, ReadingsByMethod) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.h->ocmo_yldcrv_explicit = 2.5;
  // Nodes that do not rise are read as they stand, never refused: the walk stops between a node
  // at or below the maturity and one above it, so the line it draws never has two equal ends.
  static const double equal[] = {1.0, 2.0, 2.0};
  static const double falling[] = {1.0, 3.0, 2.0};
  struct Case {
    int32_t method;
    double maturity;
    double yield, node_used;
    int32_t search;
    const double *nodes = kNodes;
    int32_t start = 1; // the search position handed in
  } cases[] = {
      {0, 3.5, 6.5, 3.5, 2},  // 5.0 + 1.5 x 1.0
      {0, 0.5, 4.0, 1.0, 0},  // below the first node
      {0, 7.0, 8.0, 5.0, 2},  // beyond the last node
      {0, 1.5, 4.5, 1.5, 1},  // 4.0 + 0.5 x 1.0
      {7, 2.0, 5.0, 2.0, 2},  // on a node
      {1, 3.4, 5.0, 2.0, 1},  // nearest: below the midpoint 3.5
      {1, 3.6, 8.0, 5.0, 2},
      {3, 3.5, 8.0, 5.0, 2},  // the midpoint goes up
      {4, 9.0, 5.5, 2.5, 2},  // interpolated at the explicit 2.5
      {0, 1.5, 4.5, 1.5, 1, equal, 0},   // equal nodes: between the first two
      {0, 2.0, 8.0, 2.0, 2, equal, 0},   // on the doubled node: past both
      {0, 2.5, 4.75, 2.5, 1, falling, 0}, // falling nodes: rises to the 3
      {1, 2.5, 5.0, 3.0, 1, falling, 0},  // nearest of 1 and 3
      {0, 1.5, 4.25, 1.5, 1, falling, 2}, // from the last position the walk steps back
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " at " << c.maturity);
    o.h->ocmo_yldcrv_spread_method = c.method;
    double used = -1.0;
    int32_t search = c.start;
    EXPECT_DOUBLE_EQ(cmo_yldcrv_yield_at_maturity(o.deal(), c.nodes, kValues, 3, c.maturity, &used,
                                                  &search),
                     c.yield);
    EXPECT_DOUBLE_EQ(used, c.node_used);
    EXPECT_EQ(search, c.search);
  }
  o.h->ocmo_yldcrv_spread_method = 5;
  double used = -1.0;
  int32_t search = 0;
  EXPECT_DOUBLE_EQ(cmo_yldcrv_yield_at_maturity(o.deal(), kNodes, kValues, 3, 3.0, &used, &search),
                   2.5);
}

// A search position from an earlier call outside the curve is held inside it, and rising
// maturities walk forward from it.
TEST(YieldCurve, SearchWalksBothWays) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.h->ocmo_yldcrv_spread_method = 0;
  double used = 0.0;
  int32_t search = 40;
  EXPECT_DOUBLE_EQ(cmo_yldcrv_yield_at_maturity(o.deal(), kNodes, kValues, 3, 1.5, &used, &search),
                   4.5);
  EXPECT_EQ(search, 1);
  search = -3;
  EXPECT_DOUBLE_EQ(cmo_yldcrv_yield_at_maturity(o.deal(), kNodes, kValues, 3, 4.0, &used, &search),
                   7.0);
  EXPECT_EQ(search, 2);
}

TEST(YieldCurve, RefusedCurves) {
  struct Case {
    const char *name;
    const double *nodes, *values;
    int32_t n;
    int32_t method;
    const char *message;
  } cases[] = {
      {"no values", kNodes, nullptr, 3, 0,
       "OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_vals vector"},
      {"no nodes", nullptr, kValues, 3, 0,
       "OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_nodes vector"},
      {"no node", kNodes, kValues, 0, 0,
       "OCMO_YLDCRV_YIELD_AT_MATURITY: yield curve has no nodes (0)"},
      {"method 6", kNodes, kValues, 3, 6, "OCMO_YLDCRV_YIELD_AT_MATURITY: unknown spread method"},
      {"method 13", kNodes, kValues, 3, 13, "OCMO_YLDCRV_YIELD_AT_MATURITY: unknown spread method"},
  };
  Opened o;
  ASSERT_NE(o.h, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    o.h->ocmo_yldcrv_spread_method = c.method;
    TakingTrap trap(o.deal());
    double used = -1.0;
    int32_t search = 0;
    EXPECT_EQ(cmo_yldcrv_yield_at_maturity(o.deal(), c.nodes, c.values, c.n, 2.5, &used, &search),
              9999999.0);
    ASSERT_EQ(trap.messages.size(), 1u);
    EXPECT_EQ(trap.messages[0], c.message);
    EXPECT_EQ(used, -1.0);
  }
}

// The explicit yield needs no curve: a curve without nodes gives it too.
TEST(YieldCurve, ExplicitYieldWithoutNodes) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  o.h->ocmo_yldcrv_spread_method = OCMO_YLDCRV_EXPLICIT_YIELD;
  o.h->ocmo_yldcrv_explicit = 6.25;
  TakingTrap trap(o.deal());
  double used = -1.0;
  int32_t search = 0;
  EXPECT_DOUBLE_EQ(cmo_yldcrv_yield_at_maturity(o.deal(), kNodes, kValues, 0, 3.0, &used, &search),
                   6.25);
  EXPECT_TRUE(trap.messages.empty());
}

} // namespace
