// Tests of number-or-formula values: plain numbers, constant formulas evaluated at once, kept
// formulas with and without INIT values, the INIT check at EXTENDED, and the pair's sharing.
#include "parser/front/number_or_expr.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/front/expr_wrappers.h"
#include "parser/front/front_fixture.h"

namespace {

using ::testing::HasSubstr;

TEST(NumberOrExpr, DblOrExpr) {
  struct Case {
    const char *text;
    int evaluate;
    // For the kept formula without INIT, evaluate 0 yields CMO_UNSET_VALUE and evaluate 1 yields 7
    // + 1 = 8. With INIT 2.5 the result is 2.5 even though evaluate is 1.
    double value;
    bool kept;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"12.5 X", 0, 12.5, false, "X", "a plain number"},
      {"(2*3) INIT 6 X", 0, 6, false, "X", "a constant formula is not kept"},
      {"(2*3), 4", 0, 6, false, "4", "the terminator is consumed"},
      {"(CURMONTH+1) X", 0, CMO_UNSET_VALUE, true, "X", "kept, no value yet"},
      {"(CURMONTH+1) X", 1, 8, true, "X", "kept and evaluated"},
      {"(CURMONTH+1) INIT 2.5", 1, 2.5, true, "", "the INIT value comes first"},
      {"(-5) INIT -5", 0, -5, false, "", "an INIT value that matches"},
  };
  for (const Case &c : cases) {
    // At EXTENDED an INIT value is compared with a constant formula, so the rows with INIT 6 and
    // INIT -5 read without error only because the numbers agree.
    FrontDeal d(c.text, CMO_ERRCHK_EXTENDED);
    d.deal.curper = 7;
    exprp e = nullptr;
    // The value is compared inside the lambda because land returns the jump code, where 0 means
    // that the reader came back normally.
    EXPECT_EQ(d.land([&] { EXPECT_EQ(cm_pars_dbl_or_expr(&d.deal, &e, c.evaluate), c.value); }),
              0)
        << c.text << ": " << d.msg();
    EXPECT_EQ(e != nullptr, c.kept) << c.text << ": " << c.reason;
    EXPECT_EQ(d.rest(), c.rest) << c.text << ": " << c.reason;
    // A kept formula belongs to the caller, who must release its link; for the rows that keep
    // nothing, e is still null here.
    free_expr_unlink(e);
  }
}

TEST(NumberOrExpr, InitMismatchAtExtended) {
  FrontDeal d("(2*3) INIT 7", CMO_ERRCHK_EXTENDED);
  exprp e = nullptr;
  EXPECT_EQ(d.land([&] { cm_pars_dbl_or_expr(&d.deal, &e, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(d.msg(), HasSubstr("For constant expr ((2*3)), INIT value (7.000000) not match "
                                 "constant expr value (6.000000)"));
  free_expr_unlink(e);

  // The same text with non-fatal errors skipped: reading goes on after the mismatch, and the
  // formula's 6 is returned, not the 7 of INIT.
  FrontDeal skipped("(2*3) INIT 7", CMO_ERRCHK_EXTENDED);
  skipped.skip_non_fatal();
  exprp none = nullptr;
  EXPECT_EQ(cm_pars_dbl_or_expr(&skipped.deal, &none, 0), 6) << "the constant's value";
  EXPECT_EQ(none, nullptr);
}

TEST(NumberOrExpr, PairsShareTheirFormula) {
  FrontDeal d("(CURMONTH*2)");
  d.deal.curper = 3;
  exprdbl a{41.0, nullptr};
  // With evaluate 0 and no INIT the reader has no number to give, so the pair gains a formula
  // while its 41.0 stays.
  cm_pars_exprdbl(&d.deal, &a, 0);
  ASSERT_NE(a.expr, nullptr);
  EXPECT_EQ(a.value, 41.0) << "the unset marker does not overwrite the value";
  exprdbl b;
  cm_cpy_exprdbl(&d.deal, &b, &a);
  EXPECT_EQ(b.expr, a.expr);
  // Clearing one pair gives up only its own link. The copy can still evaluate CURMONTH*2 with
  // curper 3, which gives 6.
  cm_clear_exprdbl(&d.deal, &a);
  EXPECT_EQ(a.expr, nullptr);
  EXPECT_EQ(a.value, 0.0);
  EXPECT_EQ(cm_eval_exprdbl(&d.deal, &b), 6) << "the copy's link keeps the formula";
  cm_cpy_exprdbl(&d.deal, &b, nullptr);
  EXPECT_EQ(b.expr, nullptr);
  exprdbl plain{2.5, nullptr};
  EXPECT_EQ(cm_eval_exprdbl(&d.deal, &plain), 2.5);
}

TEST(NumberOrExpr, NumOrExpr) {
  FrontDeal d("(CURMONTH) INIT 9 ; 4.5");
  d.deal.curper = 5;
  double value = -1;
  exprp e = cm_pars_num_or_expr(&d.deal, &value);
  ASSERT_NE(e, nullptr);
  // The INIT value is returned beside the formula and does not replace it: value is 9, while
  // evaluating the formula gives curper, 5.
  EXPECT_EQ(value, 9);
  EXPECT_EQ(cm_eval_num_or_expr(&d.deal, value, e), 5);
  free_expr_unlink(e);
  // Steps past the semicolon, so that the next read starts at 4.5.
  cm_pars_end_expr(&d.deal);
  EXPECT_EQ(cm_pars_num_or_expr(&d.deal, &value), nullptr);
  EXPECT_EQ(value, 4.5);
  EXPECT_EQ(cm_eval_num_or_expr(&d.deal, value, nullptr), 4.5);

  FrontDeal no_init("(CURMONTH)");
  EXPECT_NE((e = cm_pars_num_or_expr(&no_init.deal, &value)), nullptr);
  // The 4.5 left by the earlier read must be overwritten, or a stale number would pass for an INIT
  // value.
  EXPECT_EQ(value, 0) << "no INIT value: 0";
  free_expr_unlink(e);

  FrontDeal bad_init("(CURMONTH) INIT X");
  EXPECT_EQ(bad_init.land([&] { cm_pars_num_or_expr(&bad_init.deal, &value); }), CMO_JUMP_PARSE)
      << "the formula is freed when its INIT value does not read";
}

} // namespace
