// Tests of the balance-order analysis of the second expression instance: the order of each node
// kind and built-in under the lower and the higher combination, the operands that are and are not
// analysed, host calls (their arguments evaluated for plain values), the power rule's error and
// the flags an analysis leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "expr/second_instance.h"
#include "expr/expr_test_host.h"
#include "expr/writer_test_host.h"

namespace {

// The order of an operand that is exactly 0, kept apart from the plain order 0 of a constant: BAL
// + 0 stays at order 1, while BAL + 1 drops to 0 under the lower combination.
constexpr double kZero = EXPR_ORDER_ZERO;
// Handed to the analysis as the value to return on an error. It lies far from the orders -2 to 9
// that the tables expect, so a failed analysis cannot pass for a result.
constexpr double kFailed = -999;

// If the formula does not parse, message holds the parser's text and the other fields keep their
// defaults. An order of 0 therefore means something only together with an empty message.
struct analysis {
  double order = 0;
  std::string message;
  int32_t flags_after = 0;
  std::vector<std::string> log;
  std::vector<std::string> errors;
};

// Runs one analysis on a fresh tree and a fresh host, so no flags, log entries or errors carry
// over between cases. The tree is released here; everything a test needs is copied out first.
analysis analyse(const char *formula, int16_t flags) {
  analysis out;
  exprp e = writer_test::parse(formula, &out.message);
  if (!e) return out;
  expr_test::host h;
  // The combination is chosen by writing the flags word straight into the header, after the parse
  // and before the analysis reads it.
  expr_header_of(e)->flags = flags;
  char msg[EXPR_MSG_MAX + 1] = "";
  // The 1 asks for the handle to be passed to the callbacks. err_cb depends on it, since it casts
  // its argument to an expression and finds the host through that.
  out.order = EVAL_BO_eval_expr_full(&h, e, writer_test::sym_cb, writer_test::fcn_cb, 1,
                                     expr_test::err_cb, msg, kFailed);
  out.message = msg;
  // Must be read before the release below, because the word lives in the expression.
  out.flags_after = parseval_flags(e);
  out.log = h.log;
  out.errors = h.errors;
  free_expr_unlink(e);
  return out;
}

TEST(BalanceOrder, OrdersUnderBothCombinations) {
  struct Case {
    const char *formula;
    double lower;  // with the bit value 4
    double higher; // with the bit value 8
    const char *reason;
  };
  // MINMAX(0, BAL, 1000) shows the folding: the zero floor leaves BAL at order 1, then the cap of
  // order 0 gives 0 as the lower and 1 as the higher. MIN(1, BAL, BAL * BAL) folds orders 0, 1 and
  // 2 to 0 or 2 in the same way.
  const Case cases[] = {
      {"BAL * 2", 1, 1, "a multiple of the balance"},
      {"BAL + 1", 0, 1, "two different orders: the combination decides"},
      {"BAL + 0", 1, 1, "an exact zero takes the other order"},
      {"0 + BAL", 1, 1, "on either side"},
      {"BAL * 0", kZero, kZero, "a product with an exact zero is an exact zero"},
      {"BAL / BAL", 0, 0, "a quotient subtracts orders"},
      {"1 / BAL", -1, -1, "an inverse power"},
      {"0 / BAL", kZero, kZero, "with an exact zero the left order"},
      {"BAL / 0", 1, 1, "with an exact zero the left order"},
      {"BAL * BAL + BAL", 1, 2, "square and first power"},
      {"-BAL", 1, 1, "negation keeps the order"},
      {"BAL - 5", 0, 1, "a difference combines"},
      {"IF A > 0 THEN BAL ELSE 0", 1, 1, "THEN and ELSE combine"},
      {"IF A THEN BAL ELSE 1", 0, 1, "THEN and ELSE combine"},
      {"IF BAL ^ 2 THEN 1 ELSE 2", 0, 0, "the condition is not analysed"},
      {"MAX(BAL, 0)", 1, 1, "a selection with an exact zero"},
      {"MIN(1, BAL, BAL * BAL)", 0, 2, "folded over the arguments"},
      {"AVG(BAL, BAL)", 1, 1, "folded"},
      {"SUM(BAL, 2)", 0, 1, "folded"},
      {"MINMAX(0, BAL, 1000)", 0, 1, "x with floor, then cap"},
      {"MINMAX(0, BAL, 0)", 1, 1, "exact zero floor and cap"},
      {"SAFDIV(BAL, 4, 0)", 1, 1, "as a quotient"},
      {"SAFDIV(1, BAL * BAL, 0)", -2, -2, "as a quotient"},
      {"LEVEL_PMT(6, 360, BAL)", 1, 1, "the order of the balance argument"},
      {"LEVEL_PMT(6, 360, BAL, 4)", 1, 1, "with periods per year"},
      {"ROUND(BAL, 2)", 1, 1, "the first argument's order"},
      {"CEIL(BAL)", 1, 1, "the first argument's order"},
      {"FLOOR(BAL, 5)", 1, 1, "the first argument's order"},
      {"MOD(BAL * BAL, 3)", 2, 2, "the first argument's order"},
      {"LOG(BAL)", 0, 0, "every other built-in is 0"},
      {"ABS(BAL)", 0, 0, "every other built-in is 0"},
      {"A > BAL", 0, 0, "a comparison"},
      {"A == BAL ^ 2", 0, 0, "the operands of == are not analysed"},
      {"BAL ^ 2 AND 1", 0, 0, "nor those of AND"},
      {"NOT BAL", 0, 0, "nor that of NOT"},
      {"2 ^ 3", 0, 0, "a power of constants"},
      {"\"abc\"", 0, 0, "a string"},
      {"A := BAL * 3", 1, 1, "the order of the right side"},
      {"X + F(BAL, 2)", 0, 9, "the host's order, here the sum of the plain values 7 + 2"},
  };
  for (const Case &c : cases) {
    const analysis lo = analyse(c.formula, EXPR_FLAG_ORDER_LOWER);
    // Needed beside the order: a formula that fails to parse reports order 0, which many rows
    // expect.
    EXPECT_EQ(lo.message, "") << c.formula;
    EXPECT_EQ(lo.order, c.lower) << c.formula << ": " << c.reason;
    const analysis hi = analyse(c.formula, EXPR_FLAG_ORDER_HIGHER);
    EXPECT_EQ(hi.order, c.higher) << c.formula << " (higher): " << c.reason;
  }
}

TEST(BalanceOrder, PowerMustNotScale) {
  // The comparison row shows that the operands of > are analysed, unlike those of ==, where the
  // same kind of power passes unnoticed. The MAX row shows an error inside an argument reaching
  // the whole result.
  for (const char *formula : {"BAL ^ 2", "2 ^ BAL", "(BAL ^ 0.5) > 1", "MAX(1, BAL ^ 2)"}) {
    const analysis a = analyse(formula, EXPR_FLAG_ORDER_LOWER);
    EXPECT_EQ(a.order, kFailed) << formula;
    EXPECT_EQ(a.message, "both side of ^ operator must not scale with asset balance") << formula;
    // The error callback is called exactly once, with the same text that the message buffer
    // receives.
    EXPECT_EQ(a.errors, std::vector<std::string>{a.message}) << formula;
  }
  EXPECT_EQ(analyse("BAL ^ 2 ^ 0", EXPR_FLAG_ORDER_LOWER).order, kFailed)
      << "the inner power fails first";
  // The base has order 0 - 1 = -1, which is not above 0, so the power is accepted and has order 0
  // itself.
  EXPECT_EQ(analyse("(1 / BAL) ^ 2", EXPR_FLAG_ORDER_LOWER).order, 0)
      << "only an order above 0 fails";
}

// Bit 2 is set after every analysis, and bit 4 is added when neither 4 nor 8 was there. BAL + 1 is
// the probe because its order, 0 or 1, tells which combination really ran.
TEST(BalanceOrder, FlagsOfTheEvaluationStart) {
  struct Case {
    int16_t before;
    int32_t after;
    double order; // of BAL + 1
    const char *reason;
  };
  const Case cases[] = {
      {0, 2 | 4, 0, "neither combination chosen: the lower one is added"},
      {4, 2 | 4, 0, "lower"},
      {8, 2 | 8, 1, "higher"},
      {4 | 8, 2 | 4 | 8, 0, "the lower wins when both are set"},
      {16, 16 | 2 | 4, 0, "other bits survive"},
      {EXPR_FLAGS_WRITING, 64 | 2 | 4, 0, "after a write the word no longer means writing"},
  };
  for (const Case &c : cases) {
    const analysis a = analyse("BAL + 1", c.before);
    EXPECT_EQ(a.flags_after, c.after) << c.reason;
    EXPECT_EQ(a.order, c.order) << c.reason;
  }
}

// The arguments of a host call are evaluated for their values with the flags at exactly 32; a
// host call inside them yields 0 without reaching the host.
TEST(BalanceOrder, HostCallArguments) {
  // BAL has the plain value 7 here, so the arguments are 14 and 1. The host adds them, and its
  // answer 15 is taken as the order of the call.
  analysis a = analyse("F(BAL * 2, 1)", EXPR_FLAG_ORDER_LOWER);
  EXPECT_EQ(a.order, 15) << "the host was given the values 14 and 1";
  // Both inner calls count as 0, so the host adds 0 + 0 + 2.
  a = analyse("F(F(1), G(1, 2), 2)", EXPR_FLAG_ORDER_LOWER);
  EXPECT_EQ(a.order, 2);
  EXPECT_EQ(a.log, (std::vector<std::string>{"F0(3)"})) << "only the outer call reaches the host";

  // Static because the lambda below has to convert to a plain function pointer and so cannot
  // capture. It outlives the test body, hence the clear before use.
  static std::vector<int32_t> seen;
  seen.clear();
  auto sym = [](void *cbarg, int32_t symno, int32_t back) {
    seen.push_back(parseval_flags(static_cast<exprp>(cbarg)));
    return writer_test::sym_cb(cbarg, symno, back);
  };
  exprp e = writer_test::parse("BAL + F(BAL)");
  expr_test::host h;
  char msg[EXPR_MSG_MAX + 1] = "";
  // The host gives F(BAL) the order 7, and the lower of 1 and 7 is 1. The first callback sees the
  // analysis flags, the second, inside the argument, sees the argument flags.
  EXPECT_EQ(EVAL_BO_eval_expr_full(&h, e, sym, writer_test::fcn_cb, 1, nullptr, msg, kFailed), 1);
  EXPECT_EQ(seen, (std::vector<int32_t>{2 | 4, EXPR_FLAGS_ARGUMENTS}));
  EXPECT_EQ(parseval_flags(e), 2 | 4) << "restored after the arguments";
  free_expr_unlink(e);
}

TEST(BalanceOrder, AssignmentStoresNothing) {
  const analysis a = analyse("A := BAL", EXPR_FLAG_ORDER_LOWER);
  EXPECT_EQ(a.order, 1);
  // One log entry for two symbols: only the right side asked the host.
  EXPECT_EQ(a.log, std::vector<std::string>{"O5"}) << "the target is not analysed";
}

TEST(BalanceOrder, NoExpression) {
  char msg[EXPR_MSG_MAX + 1] = "";
  // Without an expression the caller's own failure value comes back, here 7.5, and the null host
  // is no obstacle.
  EXPECT_EQ(EVAL_BO_eval_expr_full(nullptr, nullptr, writer_test::sym_cb, writer_test::fcn_cb, 1,
                                   nullptr, msg, 7.5),
            7.5);
  EXPECT_STREQ(msg, "NULL expr");
}

// An analysis after a write, and a write after an analysis, on the same expression.
TEST(BalanceOrder, ModesFollowEachOther) {
  // One tree serves all four runs, so each mode has to cope with the flags word that the one
  // before it left behind.
  exprp e = writer_test::parse("BAL * 2");
  expr_test::host h;
  ASSERT_EQ(writer_test::write(e, &h).text, "(BAL * 2)");
  char msg[EXPR_MSG_MAX + 1] = "";
  EXPECT_EQ(EVAL_BO_eval_expr_full(&h, e, writer_test::sym_cb, writer_test::fcn_cb, 1, nullptr, msg,
                                   kFailed),
            1);
  EXPECT_EQ(writer_test::write(e, &h).text, "(BAL * 2)");
  // The same formula now gives 7 * 2 = 14 instead of its order 1, so nothing of the analysis
  // remains in effect.
  EXPECT_EQ(
      eval_expr_full(&h, e, writer_test::sym_cb, writer_test::fcn_cb, 1, nullptr, msg, kFailed), 14)
      << "the main instance evaluates the value";
  free_expr_unlink(e);
}

} // namespace
