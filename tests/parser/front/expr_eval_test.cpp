// Tests of the evaluation of deal expressions: the magnitude bounds, string results, the period,
// pool and sticky-level wrappers (which put back what they moved, also when an error raised in the
// evaluation passes through them), the subset-group exclusion codes, the sticky rewriting, and
// the formula read at the cursor and evaluated once.
#include "parser/front/expr_eval.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/expr_wrappers.h"
#include "parser/front/front_fixture.h"

namespace {

using ::testing::HasSubstr;

struct Parsed {
  exprp e = nullptr;
  Parsed(FrontDeal &d, const char *text) : e(cm_pars_expr_str(&d.deal, text)) {}
  ~Parsed() { free_expr_unlink(e); }
};

TEST(EvalExpr, MagnitudeBounds) {
  struct Case {
    const char *text;
    double value;
    const char *reason;
  } cases[] = {
      {"2E30", 1e30, "clamped to the largest magnitude"},
      {"-2E30", -1e30, "negative results are bounded alike"},
      {"1E30", 1e30, "the bound itself stays"},
      // The formulas' own literals stop at 1E-32, so tiny values are products.
      {"5E-21*1E-20", 0, "a tiny positive result is 0"},
      {"-5E-21*1E-20", -5e-21 * 1e-20, "a tiny negative result stays"},
      {"2E-20*1E-20", 2e-20 * 1e-20, "above the tiny bound it stays"},
  };
  for (const Case &c : cases) {
    FrontDeal d("", CMO_ERRCHK_FATAL);
    Parsed p(d, c.text);
    EXPECT_EQ(cm_eval_expr(&d.deal, p.e), c.value) << c.text << ": " << c.reason;
  }
  FrontDeal serious("", CMO_ERRCHK_SERIOUS);
  Parsed big(serious, "2E30");
  EXPECT_EQ(serious.land([&] { cm_eval_expr(&serious.deal, big.e); }), CMO_JUMP_PARSE);
  EXPECT_THAT(serious.msg(), HasSubstr("Expression returns fabs(result) = (2.000000e+30) larger "
                                       "than CMO_DBL_MAX = (1.000000e+30) : 2E30"));
  serious.skip_non_fatal();
  EXPECT_EQ(cm_eval_expr(&serious.deal, big.e), 1e30) << "the clamped value when skipped";
}

TEST(EvalExpr, StringResultIsTheDealsNumberForTheString) {
  FrontDeal d;
  parseval_qword2num(d.env.expr, "FIRST", 2);
  Parsed p(d, "\"SECOND\"");
  const double v = cm_eval_expr(&d.deal, p.e);
  EXPECT_STREQ(parseval_num2qword(d.env.expr, v), "SECOND");
  EXPECT_EQ(parseval_num2qword(p.e, v), nullptr) << "not the expression's own string code";
}

// A deal whose clock has an anchor and a run start.
struct ClockDeal : FrontDeal {
  explicit ClockDeal(int32_t level = 0) : FrontDeal("", level) {
    deal.clock.curper_anchor_date = 20240125;
    deal.clock.startper = 3;
    deal.curper = 5;
    deal.curdate = 20240525;
    deal.clock.collatper = 3;
  }
  void expect_clock(const char *where) {
    EXPECT_EQ(deal.curper, 5) << where;
    EXPECT_EQ(deal.curdate, 20240525) << where;
    EXPECT_EQ(deal.clock.collatper, 3) << where;
  }
};

TEST(EvalWrappers, ForcedPeriod) {
  ClockDeal d;
  Parsed p(d, "CURMONTH");
  EXPECT_EQ(cm_force_curper_eval_expr(&d.deal, 9, p.e), 9);
  d.expect_clock("after another period");
  EXPECT_EQ(d.state().sticky_depth, 0);
  EXPECT_EQ(cm_force_curper_eval_expr(&d.deal, 5, p.e), 5);
  EXPECT_EQ(d.state().date1_date, 0) << "the first-period date is put back";
  EXPECT_EQ(cm_eval_period_date(&d.deal, 9), 20240925);
}

// CURMONTH in a pool's formula is the loan's own month (its age 7 as parsed), not the period.
TEST(EvalWrappers, PoolAtCollateralPeriod) {
  ClockDeal d;
  Parsed p(d, "CURMONTH");
  pool pip{};
  pip.pi_wala = 7;
  EXPECT_EQ(cm_eval_pool_expr_collatper(&d.deal, &pip, nullptr, p.e, 4), 7);
  EXPECT_EQ(cm_eval_pool_expr_collatper(&d.deal, &pip, nullptr, p.e, -1), 7);
  EXPECT_EQ(cm_eval_pool_expr_collatper(&d.deal, nullptr, nullptr, p.e, 4), 4 + 3 - 1)
      << "without a pool: the deal period";
  d.expect_clock("after the pool evaluations");
  EXPECT_EQ(d.state().cur_pip, nullptr);
}

// An error raised inside the evaluation passes through every wrapper, which puts the clock, the
// current pool and the sticky level back before it goes on.
TEST(EvalWrappers, ErrorInsideEvaluationLeavesNothingMoved) {
  ClockDeal d(CMO_ERRCHK_SERIOUS);
  pool outer{}, inner{};
  d.state().cur_pip = &outer;
  d.state().further_date = 20240101;
  for (const char *text : {"DBAL:=1", "10^31"}) {
    Parsed p(d, text);
    EXPECT_EQ(d.land([&] { cm_force_curper_eval_expr(&d.deal, 9, p.e); }), CMO_JUMP_PARSE)
        << text;
    d.expect_clock(text);
    EXPECT_EQ(d.state().sticky_depth, 0) << text;
    EXPECT_EQ(d.land([&] { cm_eval_pool_expr_collatper(&d.deal, &inner, nullptr, p.e, 7); }),
              CMO_JUMP_PARSE);
    d.expect_clock(text);
    EXPECT_EQ(d.state().cur_pip, &outer) << text;
    EXPECT_EQ(d.state().further_date, 20240101) << text;
    EXPECT_EQ(d.land([&] { cm_float_sticky_eval_expr(&d.deal, p.e); }), CMO_JUMP_PARSE);
    EXPECT_EQ(d.state().sticky_depth, 0) << text;
  }
}

TEST(EvalWrappers, FloatStickyOpensAFreshLevel) {
  FrontDeal d;
  Parsed p(d, "2+3");
  EXPECT_EQ(cm_float_sticky_eval_expr(&d.deal, p.e), 5);
  EXPECT_EQ(d.state().sticky_depth, 0);
  EXPECT_EQ(d.state().sticky_recompute_marks, 1);
}

TEST(EvalWrappers, SubsetGroupExclusionCodes) {
  ClockDeal d;
  // The collateral pay date of collateral period c is the factor pay date moved by c months.
  d.deal.clock.coll_base_paydate = 20240125;
  cm_setup_group(&d.deal, 0);
  pool pip{};
  d.deal.run.pools = &pip;
  Parsed formula(d, "COLL(\"PAYDATE\") >= 20240425");
  group grp;
  grp.gp_exclude_when = formula.e;
  // Collateral period c stands for period c + 2: excluded from collateral period 3 on.
  EXPECT_EQ(cm_eval_subset_group_exclude(&d.deal, &pip, &grp, 4, -1), 0) << "both excluded";
  EXPECT_EQ(cm_eval_subset_group_exclude(&d.deal, &pip, &grp, 3, -1), 2) << "newly excluded";
  EXPECT_EQ(cm_eval_subset_group_exclude(&d.deal, &pip, &grp, 2, -1), 1) << "included in both";
  EXPECT_EQ(cm_eval_subset_group_exclude(&d.deal, &pip, &grp, 2, 2), 3)
      << "a previous code of 2 and now included";
  EXPECT_EQ(cm_eval_subset_group_exclude(&d.deal, &pip, &grp, 0, -1), 1) << "period 0: now only";
  pip.pi_category = 13;
  EXPECT_EQ(cm_eval_subset_group_exclude(&d.deal, &pip, &grp, 4, -1), 1) << "a pseudo pool";
  d.expect_clock("after the exclusion tests");
  d.deal.run.pools = nullptr;
}

TEST(EvalWrappers, ForceEvalFloatSticky) {
  FrontDeal d;
  exprp e = cm_pars_expr_str(&d.deal, "COLL_BAL + 1");
  exprp handle = e;
  cm_expr_force_eval_float_sticky(&d.deal, &handle);
  ASSERT_NE(handle, nullptr);
  EXPECT_NE(handle, e);
  EXPECT_EQ(d.deal.items.arg_expr_n, 1);
  EXPECT_EQ(d.deal.items.arg_expr_cap, 1000);
  EXPECT_EQ(d.deal.items.arg_expr_tab[1], e) << "the table owns the expression now";
  EXPECT_EQ(stored(handle), "COLL_BAL+1");
  free_expr_unlink(handle);
}

TEST(FreeExpr, EvaluatedOnceAndFreed) {
  FrontDeal d("(2*3+1) ; X", CMO_ERRCHK_SERIOUS);
  d.deal.rec_cursor += 1;
  EXPECT_EQ(cm_pars_eval_free_expr(&d.deal), 7);
  EXPECT_EQ(d.rest(), ") ; X");
  EXPECT_EQ(cm_pars_end_expr(&d.deal), 0);

  FrontDeal twice(";;");
  EXPECT_EQ(cm_pars_end_expr(&twice.deal), 1);
  EXPECT_EQ(twice.rest(), ";") << "one terminator only";
}

TEST(FreeExpr, ConstantExpectedInConstantMode) {
  FrontDeal d("CURMONTH+1", CMO_ERRCHK_EXTENDED);
  d.deal.curper = 2;
  d.deal.const_expr_mode = 1;
  EXPECT_EQ(d.land([&] { cm_pars_eval_free_expr(&d.deal); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("Constant expected, however \"CURMONTH+1\" is not a constant expr"));
  FrontDeal skipped("CURMONTH+1", CMO_ERRCHK_EXTENDED);
  skipped.skip_non_fatal();
  skipped.deal.curper = 2;
  skipped.deal.const_expr_mode = 1;
  EXPECT_EQ(cm_pars_eval_free_expr(&skipped.deal), 3) << "evaluated unchanged when skipped";
  FrontDeal below("CURMONTH+1", CMO_ERRCHK_MODERATE);
  below.deal.curper = 2;
  below.deal.const_expr_mode = 1;
  EXPECT_EQ(cm_pars_eval_free_expr(&below.deal), 3);
}

} // namespace
