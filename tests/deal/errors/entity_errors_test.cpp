// Tests of the entity-number error wrappers (messages, the negative error-check level, the
// graded-check bracket around the raise), of the graded-check bracket itself, and of the
// expression and currency reporters.
#include "deal/errors/entity_errors.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/environment.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_landing.h"
#include "deal/record/test_deal.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"

namespace {

using Wrapper = int (*)(cmop, int32_t);

// One row of a table that is run twice: with checking at its usual level, where the wrapper must
// raise, and with a negative level, where the same message must be left behind without a raise.
// The expected text is compared exactly, including the trailing blank that some messages end with.
struct WrapperCase {
  Wrapper wrapper;
  int32_t number;
  int32_t n_schedules; // schedules parsed from the deal file
  const char *expected;
  const char *reason;
};

// Block numbers 9601 to 9633 stand for payment rule keywords and are named as such; 9600 and 9634,
// just outside, are reported as plain numbers. For schedules the second sentence appears only when
// the number is greater than the parsed count: 5 of 3 gets it, 3 of 3 does not.
const WrapperCase kWrapperCases[] = {
    {cm_tranche_errdieno, 4, 0, "Bad tranche# 4 ", "tranche"},
    {cm_block_errdieno, 12, 0, "Bad block# 12 ", "block"},
    {cm_block_errdieno, 9601, 0, "Bad use of PRIOR keyword in a payment rule.",
     "first argument keyword"},
    {cm_block_errdieno, 9619, 0, "Bad use of HOLD keyword in a payment rule.",
     "a keyword in the middle"},
    {cm_block_errdieno, 9633, 0, "Bad use of DRF_SCHED keyword in a payment rule.",
     "last argument keyword"},
    {cm_block_errdieno, 9634, 0, "Bad block# 9634 ", "past the keyword table"},
    {cm_block_errdieno, 9600, 0, "Bad block# 9600 ", "before the keyword table"},
    {cm_class_errdieno, 3, 0, "Bad class# 3 ", "class"},
    {cm_sched_errdieno, 5, 3,
     "Bad schedule # 5.  Exceeds number of schedules parsed from CDI (3).",
     "beyond the parsed schedules: both sentences"},
    {cm_sched_errdieno, 2, 3, "Bad schedule # 2.", "within the parsed schedules"},
    {cm_sched_errdieno, 3, 3, "Bad schedule # 3.", "the last parsed schedule"},
    {cm_argsect_errdieno, 8, 0, "Bad arg sect# 8 ", "argument section"},
    {cm_index_errdieno, -1, 0, "Bad index# -1 ", "index"},
    {cm_group_errdieno, 7, 0, "can't find GROUP# 7 ", "group"},
};

TEST(EntityErrdieno, RaisesTheMessageAsAFatalError) {
  for (const WrapperCase &c : kWrapperCases) {
    // A fresh deal for each row keeps a message or an open bracket of one row from satisfying the
    // checks of the next.
    TestDeal t;
    t.deal.n_cdi_schedules = c.n_schedules;
    // with_landing gives 0 when the call simply returns and 2 when a fatal run-time error jumps
    // out of it.
    EXPECT_EQ(with_landing(t, [&] { c.wrapper(&t.deal, c.number); }), 2) << c.reason;
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
  }
}

TEST(EntityErrdieno, NegativeCheckLevelLeavesTheMessageAndRaisesNothing) {
  for (const WrapperCase &c : kWrapperCases) {
    TestDeal t;
    t.deal.n_cdi_schedules = c.n_schedules;
    t.err()->errchk_level = -1;
    // Starting at -1 makes the 0 below proof that the wrapper itself returned a value.
    int result = -1;
    EXPECT_EQ(with_landing(t, [&] { result = c.wrapper(&t.deal, c.number); }), 0) << c.reason;
    EXPECT_EQ(result, 0) << c.reason;
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
    EXPECT_EQ(t.err()->errchk_nesting, 0) << c.reason;
    // Only the text is left behind; the deal is not marked as being in error.
    EXPECT_EQ(t.err()->error_set, CMO_ERROR_NONE) << c.reason;
  }
}

// What the error trap saw of the bracket while the wrapper raised.
struct TrapSeen {
  int32_t nesting = -1;
  int flag = -1;
  int32_t code = -1;
};

int seeing_trap(cmop deal, void *arg, int32_t code, const char *, int32_t, int32_t) {
  auto *seen = static_cast<TrapSeen *>(arg);
  seen->nesting = cm_thread_get_cmoerrp(deal)->errchk_nesting;
  seen->flag = cm_thread_get_cmoenvp(deal)->errchk_flag;
  seen->code = code;
  // A non-zero result takes the error, so the error routine returns to the wrapper instead of
  // jumping.
  return 1;
}

TEST(EntityErrdieno, RaisesInsideTheBracketAndRestoresItWhenATrapTakesTheError) {
  TestDeal t;
  TrapSeen seen;
  t.deal.errtrap = &seeing_trap;
  t.deal.errtrap_arg = &seen;
  // There is no landing around this call, so it can come back only because the trap takes the
  // error. The wrapper returns its own 0, not the trap's 1.
  EXPECT_EQ(cm_group_errdieno(&t.deal, 2), 0);
  EXPECT_EQ(seen.nesting, 1);
  EXPECT_EQ(seen.flag, 1);
  EXPECT_EQ(seen.code, 0) << "a fatal error";
  EXPECT_EQ(t.err()->errchk_nesting, 0);
  EXPECT_EQ(t.env.errchk_flag, 0);
}

TEST(EntityErrdieno, ZeroLevelStillRaises) {
  TestDeal t;
  // Zero is the boundary: only a level below it silences the raise.
  t.err()->errchk_level = 0;
  EXPECT_EQ(with_landing(t, [&] { cm_tranche_errdieno(&t.deal, 1); }), 2);
}

TEST(EntityErrdieno, AJumpLeavesTheBracketClosed) {
  TestDeal t;
  // The jump leaves the wrapper in the middle of its open bracket, so the count and the flag have
  // to be restored on that way out as well.
  EXPECT_EQ(with_landing(t, [&] { cm_class_errdieno(&t.deal, 9); }), 2);
  EXPECT_EQ(t.err()->errchk_nesting, 0);
  EXPECT_EQ(t.env.errchk_flag, 0);
}

TEST(ErrorChecking, BracketsNestAndPutTheFlagBack) {
  TestDeal t;
  t.env.errchk_flag = 0;
  {
    cmo_error_checking_scope outer(&t.deal);
    EXPECT_EQ(t.err()->errchk_nesting, 1);
    EXPECT_EQ(t.env.errchk_flag, 1);
    {
      cmo_error_checking_scope inner(&t.deal);
      // The count rises with each open bracket, while the flag stays at 1 until the outermost one
      // closes and puts back the value it found.
      EXPECT_EQ(t.err()->errchk_nesting, 2);
    }
    EXPECT_EQ(t.err()->errchk_nesting, 1);
    EXPECT_EQ(t.env.errchk_flag, 1) << "the outer bracket is still open";
  }
  EXPECT_EQ(t.err()->errchk_nesting, 0);
  EXPECT_EQ(t.env.errchk_flag, 0);

  const cmo_errchk_saved saved = cm_begin_error_checking(&t.deal);
  t.err()->errchk_nesting = 0; // as after an error that landed in an entry point
  // The count is already 0, so a plain decrement would leave -1 and throw off later brackets.
  cm_end_error_checking(saved);
  EXPECT_EQ(t.err()->errchk_nesting, 0) << "never below 0";
}

TEST(CmExprErrdie, RaisesTheMessageInTheHostDeal) {
  TestDeal t;
  exprp expr = expr_dummy_parser("1");
  ASSERT_NE(expr, nullptr);
  // The reporter receives only the expression, so the deal has to be attached first for the error
  // to reach that deal's message and landing.
  parseval_set_sysp(expr, &t.deal, nullptr);
  expr_set_info(expr, -1.0, nullptr, &cm_expr_errdie);
  EXPECT_EQ(with_landing(t, [&] { cm_expr_errdie(expr, "Illegal symbol"); }), 2);
  EXPECT_EQ(t.msg(), "Illegal symbol");
  // The jump ends at the landing above, so control still gets here and the expression is freed.
  free_expr_unlink(expr);
}

TEST(CmDealCurrencyErrdie, NamesTheDeal) {
  TestDeal t("GS2024-1");
  EXPECT_EQ(with_landing(t, [&] { cm_deal_currency_errdie(&t.deal); }), 2);
  EXPECT_EQ(t.msg(), "Deal GS2024-1 referenced a currency without specifying a DEAL_CURRENCY");
}

} // namespace
