// The linear collateral-rate shape of coupon formulas: a × COLL_NETRATE + b (the symbol or the
// group function, then COLL_NETRATE_MTGDUE), the PASS_THRU_RATE that may stand for b, and the
// formulas that are not of the shape.
#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/runstate/run_fixture.h"
#include "parser/front/expr_prepare.h"
#include "symbols/functions/linear_coupon.h"

namespace {

// Fixture for the linear-shape tests. Formulas are parsed for the fixture's deal, so their symbols
// and group functions resolve as in a real coupon formula, and each test frees what it parsed.
struct LinearCoupon : RunFixture {
  exprp parse(const char *text) {
    // Starts as null because a failed parse is recorded without ending the test: the caller then
    // gets whatever was assigned, possibly null.
    exprp e = nullptr;
    EXPECT_EQ(d.run([&] { e = cm_pars_expr_str(deal, text); }), 0) << text << ": " << d.msg();
    return e;
  }
};

TEST_F(LinearCoupon, ShapesOfTheCollateralNetRate) {
  struct Case {
    const char *text;
    // A group of -1 stands for the rate of the whole deal. In the rows with linear 0, group, a and
    // b are fillers that are never compared.
    int32_t linear, group;
    double a, b;
    const char *reason;
  };
  const Case cases[] = {
      {"2 * COLL_NETRATE + 0.5", 1, -1, 2, 0.5, "the deal's net rate, a and b"},
      {"COLL_NETRATE - 1.25", 1, -1, 1, -1.25, "a lone rate with a constant taken off"},
      {"COLL_NETRATE", 1, -1, 1, 0, "the rate alone"},
      {"1.5 * COLL_NETRATE(2) + 0.25", 1, 2, 1.5, 0.25, "group 2's net rate"},
      {"0.9 * COLL_NETRATE_MTGDUE(1) - 0.1", 1, 1, 0.9, -0.1, "the second rate, of group 1"},
      {"3 * COLL_NETRATE_MTGDUE", 1, -1, 3, 0, "the second rate's symbol, no constant"},
      {"2 * COLL_GROSSRATE + 1", 0, 0, 0, 0, "another rate"},
      {"2 * COLL_NETRATE + COLL_GROSSRATE", 0, 0, 0, 0, "a second symbol is no constant"},
      {"2 * COLL_NETRATE + BBAL(1)", 0, 0, 0, 0, "nor is a function"},
      {"COLL_GROSSRATE - COLL_NETRATE", 0, 0, 0, 0,
       "the rate beside another variable term: not 1 x rate"},
      {"COLL_NETRATE / 2", 0, 0, 0, 0, "a quotient"},
  };
  for (const Case &c : cases) {
    exprp e = parse(c.text);
    // No row expects -7, so an output left unwritten for a linear formula shows up as a mismatch.
    int32_t group = -7;
    double a = -7, b = -7;
    EXPECT_EQ(cm_is_linear_coll_netrate_expr(deal, e, &group, &a, &b), c.linear) << c.text;
    // The outputs are checked only for formulas of the shape; nothing is required of them after an
    // answer of 0.
    if (c.linear) {
      EXPECT_EQ(group, c.group) << c.text << ": " << c.reason;
      EXPECT_DOUBLE_EQ(a, c.a) << c.text << ": " << c.reason;
      EXPECT_DOUBLE_EQ(b, c.b) << c.text << ": " << c.reason;
    }
    free_expr_unlink(e);
  }
  int32_t group = 0;
  double a = 0, b = 0;
  EXPECT_EQ(cm_is_linear_coll_netrate_expr(deal, nullptr, &group, &a, &b), 0) << "no formula";
}

// PASS_THRU_RATE for b is group 0's pass-through rate, with its sign; without one declared the
// formula stops with the AXB message.
TEST_F(LinearCoupon, PassThroughRateStandsForTheConstant) {
  group *g0 = cm_group_at(deal, 0);
  if (!g0) g0 = cm_setup_group(deal, 0);
  // Stops before anything is parsed, so an early exit leaves no formula unfreed.
  ASSERT_NE(g0, nullptr);
  exprp plus = parse("2 * COLL_NETRATE + PASS_THRU_RATE");
  exprp minus = parse("2 * COLL_NETRATE - PASS_THRU_RATE");
  int32_t group = 0;
  double a = 0, b = 0;
  // Both formulas were parsed before the rate was set, so b must come from the group record when
  // the question is asked, not from the parse.
  g0->gp_pass_thru_kind = 1;
  g0->gp_pass_thru_rate = 0.375;
  EXPECT_EQ(cm_is_linear_coll_netrate_expr(deal, plus, &group, &a, &b), 1);
  EXPECT_DOUBLE_EQ(b, 0.375);
  EXPECT_EQ(cm_is_linear_coll_netrate_expr(deal, minus, &group, &a, &b), 1);
  EXPECT_DOUBLE_EQ(a, 2.0);
  EXPECT_DOUBLE_EQ(b, -0.375);
  // The rate stays 0.375 and only the kind is cleared: the kind decides whether a rate is
  // declared, not its value.
  g0->gp_pass_thru_kind = 0;
  EXPECT_NE(d.run([&] { cm_is_linear_coll_netrate_expr(deal, plus, &group, &a, &b); }), 0);
  EXPECT_NE(d.msg().find("AXB: symbol PASS_THRU_RATE not yet defined"), std::string::npos)
      << d.msg();
  free_expr_unlink(plus);
  free_expr_unlink(minus);
}

} // namespace
