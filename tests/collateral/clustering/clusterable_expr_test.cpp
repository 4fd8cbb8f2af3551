// Penalty formulas that clustering averages: which formulas are months-of-gross-interest LOANYM
// calls with constant arguments and what they carry, and the rewriting of a representative's
// formula from the averaged values.
#include "collateral/clustering/clusterable_expr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/threads/thread_access.h"
#include "expr/expr_handle.h"
#include "parser/front/expr_prepare.h"

namespace {

struct ClusterableExpr : PoolDeal {
  exprp parse(const char *text) {
    exprp e = nullptr;
    EXPECT_EQ(d.run([&] { e = cm_pars_expr_str(deal, text); }), 0) << text << ": " << d.msg();
    return e;
  }
  // The constant arguments of the formula's root call (NaN for a computed one).
  static std::vector<double> root_args(exprp e) {
    int32_t fcnno = 0, nargs = 0;
    tkn **args = nullptr;
    std::vector<double> out;
    if (!expr_is_userfunc(e, &fcnno, &nargs, &args)) return out;
    for (int32_t i = 0; i < nargs; ++i)
      out.push_back(args[i]->tkn_id == 'N' ? args[i]->value : std::nan(""));
    return out;
  }
};

TEST_F(ClusterableExpr, OnlyMonthsOfGrossInterestWithConstantTermsAreClusterable) {
  const struct {
    const char *text;
    int yes;
    int32_t nvalues;  // -1: left as it was
    double months, months_x_rate;
  } cases[] = {
      {"LOANYM(\"MOS_GROSS_INT\",12,5.5)", 1, 2, 12.0, 66.0},
      {"LOANYM(\"MOS_GROSS_INT\",6)", 1, 2, 6.0, 6.0}, // the rate defaults to 1
      {"LOANYM(\"UNKNOWN\")", 0, 0, 0.0, 0.0},
      {"LOANYM(\"MOS_GROSS_INT\",CURMONTH,5.5)", 0, -1, 0.0, 0.0},
      {"2*LOANYM(\"MOS_GROSS_INT\",12,5.5)", 0, -1, 0.0, 0.0},
      {"12", 0, -1, 0.0, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    exprp e = parse(c.text);
    ASSERT_NE(e, nullptr);
    int32_t fcnno = -1, nvalues = -1;
    double values[CM_CLUSTERABLE_NVALUES] = {};
    EXPECT_EQ(cm_expr_is_clusterable(deal, e, &fcnno, &nvalues, values), c.yes);
    EXPECT_EQ(nvalues, c.nvalues);
    EXPECT_DOUBLE_EQ(values[0], c.months);
    EXPECT_DOUBLE_EQ(values[1], c.months_x_rate);
    EXPECT_EQ(cm_expr_is_clusterable(deal, e, nullptr, nullptr, nullptr), c.yes)
        << "the answer does not need the outputs";
    free_expr_unlink(e);
  }
  EXPECT_EQ(cm_expr_is_clusterable(deal, nullptr, nullptr, nullptr, nullptr), 0);
}

// The averages of 12 months at 5.5 and 6 months at 7.0 (equal weights): 9 months, and
// (66 + 42) / 2 = 54 months x rate, a rate of 6.0.
TEST_F(ClusterableExpr, TheRepresentativeChargesTheAveragedMonthsAtTheMonthWeightedRate) {
  const struct {
    double s1, s2;
    std::vector<double> args;
  } cases[] = {
      {9.0, 54.0, {1.0, 9.0, 6.0}},
      {0.0, 54.0, {1.0, 0.0, 0.0}}, // no months: no rate either
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.s1);
    exprp e = parse("LOANYM(\"MOS_GROSS_INT\",12,5.5)");
    ASSERT_EQ(d.run([&] { cm_update_clusterable_expr(deal, &e, c.s1, c.s2); }), 0) << d.msg();
    EXPECT_EQ(root_args(e), c.args);
    EXPECT_EQ(cm_expr_is_clusterable(deal, e, nullptr, nullptr, nullptr), 1);
    free_expr_unlink(e);
  }
}

TEST_F(ClusterableExpr, AnUnknownPenaltyStaysAndAFormulaThatIsNoPenaltyIsAnInternalError) {
  exprp unknown = parse("LOANYM(\"UNKNOWN\")");
  exprp kept = unknown;
  ASSERT_EQ(d.run([&] { cm_update_clusterable_expr(deal, &kept, 9.0, 54.0); }), 0) << d.msg();
  EXPECT_EQ(kept, unknown);
  free_expr_unlink(unknown);

  exprp plain = parse("12");
  for (int32_t level : {9, 10}) {
    SCOPED_TRACE(level);
    cm_thread_get_cmoerrp(deal)->errchk_level = level;
    exprp slot = plain;
    const int failed = d.run([&] { cm_update_clusterable_expr(deal, &slot, 9.0, 54.0); });
    EXPECT_EQ(failed != 0, level >= 10);
    if (failed) {
      EXPECT_NE(d.msg().find(CM_MSG_UPDATE_CLUSTERABLE_EXPR), std::string::npos) << d.msg();
    }
    EXPECT_EQ(slot, plain);
  }
  EXPECT_STREQ(CM_MSG_UPDATE_CLUSTERABLE_EXPR,
               "CMO_CALC_REMAIN_SCHED_CF:  Internal error while updating clusterable expression");
  free_expr_unlink(plain);
}

} // namespace
