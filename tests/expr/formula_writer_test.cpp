// Tests of the formula writer of the second expression instance: the exact texts of each node
// kind, the round trip (a written formula parses again to the same value) over every operator
// and built-in, the errors of a write, the bounds on every text, and the flags a write leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "expr/second_instance.h"
#include "expr/expr_test_host.h"
#include "expr/writer_test_host.h"

namespace {

using writer_test::write;

TEST(FormulaWriter, WrittenTexts) {
  // The expected text must match character for character, blanks included, since the writer's
  // spacing is part of what is tested.
  struct Case {
    const char *formula;
    const char *text;
    const char *reason;
  };
  // IF and NOT bring their own leading blank, which is why an IF on the right of + follows two
  // blanks. Comparisons come out as words such as LT and NE, whichever spelling was read. Brackets
  // are added by each operator around itself, so the text no longer depends on precedence.
  const Case cases[] = {
      {"A + 1", "(A + 1)", "a sum is bracketed"},
      {"2 * (3 + A)", "(2 * (3 + A))", "every operator brackets its own operands"},
      {"-A", "-(A)", "negation"},
      {"+A", "+(A)", "a unary plus, written as a minus is"},
      {"NOT A", " NOT (A)", "NOT after a blank"},
      {"A == B", "(A eq B)", "equality"},
      {"A <> B", "(A NE B)", "inequality"},
      {"A < B", "(A LT B)", "ordering"},
      {"A >= B", "(A GE B)", "ordering"},
      {"A AND B OR X", "((A AND B) OR X)", "logical operators"},
      {"A - B / X ^ Y", "(A - (B / (X ^ Y)))", "precedence made explicit"},
      {"IF A > 1 THEN 2 ELSE 3", " IF (A GT 1) THEN 2 ELSE 3", "IF at the top, after a blank"},
      {"MIN(A, 2)", "MIN(A,2)", "a built-in call"},
      {"F(A, 2 * B)", "F(A,(2 * B))", "a host call, written by the host"},
      {"G()", "G()", "a host call without arguments"},
      {"\"abc\"", "\"abc\"", "a string literal"},
      {"'A'", "65", "a character literal is its code"},
      {"0.1", "0.1", "%.12g"},
      {"1e15", "1e+15", "%.12g"},
      {"A := 5", "(A := 5)", "an assignment"},
      {"(IF A THEN 1 ELSE 2) + 3", "(( IF A THEN 1 ELSE 2) + 3)",
       "an IF as left operand is bracketed, or the + would join its ELSE part"},
      {"3 + IF A THEN 1 ELSE 2", "(3 +  IF A THEN 1 ELSE 2)", "as right operand it needs none"},
  };
  for (const Case &c : cases) {
    const writer_test::written w = write(c.formula);
    // 0 means success. The collected errors are printed on failure, as they tell why a write
    // stopped.
    EXPECT_EQ(w.result, 0) << c.formula << ": " << w.errors;
    EXPECT_EQ(w.text, c.text) << c.formula << ": " << c.reason;
  }
}

TEST(FormulaWriter, FoldedNumbersAndNoStore) {
  expr_test::host h;
  exprp e = writer_test::parse("1 / 3");
  // Folds 1 / 3 into a single constant before the write. The text then shows the number at 12
  // significant digits instead of the division.
  optimize_expr2(&h, e, nullptr, nullptr, nullptr);
  EXPECT_EQ(write(e, &h).text, "0.333333333333");
  free_expr_unlink(e);

  e = writer_test::parse("A := 5");
  EXPECT_EQ(write(e, &h).text, "(A := 5)");
  // Writing visits the assignment, but only its text is wanted. A store would show up here and
  // would also change A from its initial 1.
  EXPECT_TRUE(h.assigned.empty()) << "the host is not asked to store anything";
  EXPECT_EQ(h.values[0], 1);
  free_expr_unlink(e);
}

// The value of an expression with a fresh test host, as text: "%.12g" of a number, or the
// string a qword stands for between quotes.
std::string value_text(exprp e) {
  // A fresh host for each evaluation, so that an assignment such as X := Y + 1 in one tree cannot
  // change what the other one reads.
  expr_test::host h;
  char msg[EXPR_MSG_MAX + 1] = "";
  const double v =
      eval_expr_full(&h, e, expr_test::sym_cb, expr_test::fcn_cb, 1, nullptr, msg, -999);
  // An error becomes a text of its own kind; a string value begins with a quote, so the two cannot
  // be confused.
  if (msg[0]) return std::string("error: ") + msg;
  // Strings are compared by their characters, not by the number that represents them in one
  // particular expression.
  if (const char *t = parseval_num2qword(e, v)) return "\"" + std::string(t) + "\"";
  // Ample room: a number in this format takes at most 19 characters, as in -1.23456789012e-308.
  char number[40];
  std::snprintf(number, sizeof number, "%.12g", v);
  return number;
}

// Parse, write, parse the text again: both trees evaluate to the same value to 12 significant
// digits, and writing the second tree gives the same text (the text is a fixed point).
TEST(FormulaWriter, RoundTripOfEveryOperatorAndBuiltin) {
  // Each entry has to evaluate without an error under the test host, because the loop below
  // rejects error results. A new operator or built-in belongs in this list with arguments that are
  // valid for it.
  const char *const formulas[] = {
      "X + Y",
      "X - Y - 3",
      "-X * 2",
      "+X",
      "X * Y / 3",
      "2 ^ 0.5",
      "(-2) ^ 3",
      "X ^ -1",
      "X < Y",
      "X > Y",
      "X <= Y",
      "X >= Y",
      "X == 10",
      "X <> Y",
      "A AND B",
      "A OR 0",
      "NOT A",
      "NOT A + 1",
      "-(X + Y) * -A",
      "IF X > 5 THEN Y ELSE -Y",
      "IF A THEN 1 ELSE 2 + 3",
      "(IF A THEN 1 ELSE 2) + 3",
      "(IF A THEN 1 ELSE 2) * (IF B THEN 3 ELSE 4) - 1",
      "IF IF A THEN 0 ELSE 1 THEN IF B THEN 5 ELSE 6 ELSE 7",
      "X := Y + 1",
      "F(X, Y) * G(1, 2, 3)",
      "F(F(1), G())",
      "\"abc\" + \"def\"",
      "S - \"CD\"",
      "S == \"ABCDEFG\"",
      "'A' + 1",
      "0.1 + 0.2",
      "1e-5 * X",
      "12345678.125 / 7",
      "5% * X",
      "2K + 1M",
      "1 / 3 * 3",
      "MIN(X, Y, 3)",
      "MAX(X, Y)",
      "STR2NUM(\"12.5\")",
      "MINMAX(1, X, 5)",
      "SUBSTR(1, 3, S)",
      "VALID_DATE(20240230)",
      "MONTHS_DIFF(20240115, 20230115)",
      "MONTHS_ADD(20240131, 1)",
      "ROUND(2.675, 2)",
      "DAYS_DIFF(20240301, 20240201)",
      "UPCASE(\"abc\")",
      "ABS(-X)",
      "ACOS(0.5)",
      "ASIN(0.5)",
      "ATAN(1)",
      "ATAN2(1, 2)",
      "AVG(X, Y, 3)",
      "CEIL(2.1)",
      "CEIL(7, 5)",
      "COS(1)",
      "EXP(2)",
      "FLOOR(2.9)",
      "FLOOR(7, 5)",
      "LOG(X)",
      "LOG10(X)",
      "MOD(-7, 3)",
      "SAFDIV(X, 0, 99)",
      "SIN(1)",
      "SQRT(X)",
      "SUM(X, Y, 1)",
      "TAN(1)",
      "MOVAVG(X, 3)",
      "COSH(1)",
      "TANH(1)",
      "SINH(1)",
      "YEAR(20240315)",
      "MONTH(20240315)",
      "DAY(20240315)",
      "DAYS_IN_MONTH(20240215)",
      "STRLPAD(\"7\", '0', 3)",
      "LOCASE(\"ABC\")",
      "FNPATH(\"/a/b/c.txt\")",
      "FNBODY(\"/a/b/c.txt\")",
      "FNEXT(\"/a/b/c.txt\")",
      "DECIMAL(3.14159, 2)",
      "LOCATE(\"CD\", S)",
      "LOCATE(\"C\", S, 1)",
      "DAYS_ADD(20240228, 2)",
      "STRLEN(S)",
      "IS_YYYYMMDD(20240229)",
      "PROPCASE(\"hello world\")",
      "STRIPSTR(S, \"CD\")",
      "NEXT_PAYDATE(20240115, 4, 20240301)",
      "CDATE(\"5-jan-2005\")",
      "MEQ(6)",
      "BEQ(6)",
      "RATECONV(6, 2, 12)",
      "LEVEL_PMT(6, 360, 100000)",
      "LEVEL_PMT(6, 360, 100000, 4)",
      "IS_LEAP_YEAR(20240101)",
      "STRMATCH(\"A*\", S)",
      "TODAY(0) - TODAY(-1)",
      "CONV_TO_VALID_DATE(20240231)",
      "MAX(MIN(X, Y), F(A, B)) + SAFDIV(X, Y, 0) * 3",
  };
  for (const char *formula : formulas) {
    std::string message;
    exprp first = writer_test::parse(formula, &message);
    // Stops the test at once, since a null expression cannot be written or evaluated in the steps
    // that follow.
    ASSERT_NE(first, nullptr) << formula << ": " << message;
    expr_test::host h;
    const writer_test::written w1 = write(first, &h);
    // The written text is parsed next, so a failed write must not go on: an incomplete text could
    // still parse, as a different formula.
    ASSERT_EQ(w1.result, 0) << formula << ": " << w1.errors;
    exprp second = writer_test::parse(w1.text.c_str(), &message);
    ASSERT_NE(second, nullptr) << formula << " written as " << w1.text << ": " << message;
    const std::string expected = value_text(first);
    // Without this check two trees that fail with the same message would count as equal.
    EXPECT_EQ(expected.rfind("error", 0), std::string::npos) << formula << ": " << expected;
    EXPECT_EQ(value_text(second), expected) << formula << " written as " << w1.text;
    expr_test::host h2;
    // Agreement of the values alone could hide a text that gains brackets or blanks on each pass;
    // the second writing has to reproduce the first exactly.
    EXPECT_EQ(write(second, &h2).text, w1.text) << formula;
    free_expr_unlink(second);
    free_expr_unlink(first);
  }
}

TEST(FormulaWriter, ErrorsKeepWhatWasWritten) {
  struct Case {
    const char *formula;
    const char *text;
    const char *message;
  };
  // Writing a built-in also evaluates it, so a bad argument is found during the write. The text
  // stops at that point: in the SQRT row the call is complete, but the closing bracket of the
  // outer sum is absent.
  const Case cases[] = {
      {"LOG(-1)", "LOG(-(1))", "LOG of negative val"},
      {"X + SQRT(-X)", "(X + SQRT(-(X))", "SQRT of negative val"},
      {"ERRDIE(\"stop here\")", "ERRDIE(\"stop here\")", "stop here"},
      {"STD(1, 2)", "STD(1,2)", "Bad function code#"},
  };
  for (const Case &c : cases) {
    const writer_test::written w = write(c.formula);
    // A result of 1 comes with a usable partial text here, unlike a text that does not fit, which
    // leaves the buffer empty.
    EXPECT_EQ(w.result, 1) << c.formula;
    EXPECT_EQ(w.text, c.text) << c.formula;
    EXPECT_EQ(w.errors, c.message) << c.formula;
  }
}

TEST(FormulaWriter, MissingBufferOrHandle) {
  expr_test::host h;
  exprp e = writer_test::parse("A + 1");
  // A null buffer is refused even though the size given with it is not 0.
  EXPECT_EQ(parseval_expr_write(&h, e, nullptr, 10, writer_test::sym_cb, writer_test::fcn_cb), 1);
  // Filled beforehand to tell an untouched buffer from one that was emptied; the two refusals
  // below differ in just that.
  char text[8] = "junk";
  EXPECT_EQ(parseval_expr_write(&h, e, text, 0, writer_test::sym_cb, writer_test::fcn_cb), 1);
  EXPECT_STREQ(text, "junk") << "a buffer of no size is not touched";
  EXPECT_EQ(parseval_expr_write(&h, nullptr, text, 8, writer_test::sym_cb, writer_test::fcn_cb), 1);
  // With room in the buffer, a missing expression gives an empty string, so the earlier content
  // cannot be taken for a formula.
  EXPECT_STREQ(text, "");
  free_expr_unlink(e);
}

// A text that does not fit is refused, not cut: the caller uses the text whatever the result,
// and a cut formula reads as another one.
TEST(FormulaWriter, TextsThatDoNotFitAreRefused) {
  writer_test::written w = write("X + Y", 8);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, "(X + Y)") << "seven characters and the NUL fit exactly";

  // One byte less leaves room for six characters and the NUL, and the message counts the
  // characters without the NUL.
  w = write("X + Y", 7);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.text, "");
  EXPECT_EQ(w.errors, "EXPR_WRITE: formula text does not fit in 6 characters");

  w = write("IF A THEN F(X, Y) ELSE 0", 10);
  EXPECT_EQ(w.result, 1) << "a host's text that does not fit";
  EXPECT_EQ(w.text, "");

  // An argument of 595 characters: its buffer holds 500.
  std::string sum = "X";
  // Each further term adds four characters for " + X" and two for its brackets, so the written sum
  // has 1 + 99 * 6 = 595 characters.
  for (int i = 0; i < 99; ++i) sum += " + X";
  w = write(("F(" + sum + ")").c_str(), 4000);
  EXPECT_EQ(w.result, 1);
  EXPECT_EQ(w.text, "");
  EXPECT_EQ(w.errors, "EXPR_WRITE: formula text does not fit in 500 characters");
  // Shows that the limit of 500 applies to an argument's text and not to the formula as a whole.
  w = write(sum.c_str(), 4000);
  EXPECT_EQ(w.result, 0) << "the same text outside a call fits the caller's buffer";
}

// A host that writes a call's name and its argument texts writes more than 2000 characters when
// the arguments are long; its buffer has room for them.
TEST(FormulaWriter, LongHostCallText) {
  std::string arg = "X";
  for (int i = 0; i < 70; ++i) arg += " + X"; // 421 characters once written
  std::string formula = "F(" + arg;
  // Six arguments in all, each below the limit of 500 for one argument. With the name, brackets
  // and commas the call comes to 2 + 6 * 421 + 5 + 1 = 2534 characters.
  for (int i = 0; i < 5; ++i) formula += ", " + arg;
  formula += ")";
  const writer_test::written w = write(formula.c_str(), 4000);
  ASSERT_EQ(w.result, 0) << w.errors;
  EXPECT_GT(w.text.size(), 2000U);
  exprp again = writer_test::parse(w.text.c_str());
  exprp first = writer_test::parse(formula.c_str());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(value_text(again), value_text(first));
  // Six arguments of 71 terms, each X = 10: 6 * 71 * 10 = 4260. The fixed number makes sure that
  // the two trees do not merely agree on a wrong value.
  EXPECT_EQ(value_text(first), "4260");
  free_expr_unlink(again);
  free_expr_unlink(first);
}

// The callbacks a built-in makes itself are plain calls: the host has no text buffer for them.
TEST(FormulaWriter, BuiltinCallbacksArePlain) {
  expr_test::host h;
  // X one and two periods back, under the key symbol number * 100 + periods. The moving average
  // reads these values while the formula is being written.
  h.history[2 * 100 + 1] = 5;
  h.history[2 * 100 + 2] = 15;
  exprp e = writer_test::parse("MOVAVG(X, 3)");
  const writer_test::written w = write(e, &h);
  EXPECT_EQ(w.result, 0);
  EXPECT_EQ(w.text, "MOVAVG(X,3)");
  // The same three entries that a plain evaluation of this formula leaves, so the built-in
  // received numbers and not texts.
  EXPECT_EQ(h.log, (std::vector<std::string>{"S2@0", "S2@1", "S2@2"}));
  EXPECT_EQ(parseval_flags(e), EXPR_FLAGS_WRITING) << "restored after the built-in";
  free_expr_unlink(e);
}

TEST(FormulaWriter, FlagsAfterAWrite) {
  expr_test::host h;
  exprp e = writer_test::parse("X + 1");
  parseval_set_sysp(e, &h, nullptr);
  // Leaves a mark of an earlier analysis in the flags, to show that a write replaces the word
  // instead of adding to it.
  expr_header_of(e)->flags = EXPR_FLAG_ORDER_HIGHER;
  ASSERT_EQ(write(e, &h).result, 0);
  EXPECT_EQ(parseval_flags(e), EXPR_FLAGS_WRITING);
  // Both pointers serve only during a write, so the header must not keep them once it has ended.
  EXPECT_EQ(expr_header_of(e)->host_text, nullptr);
  EXPECT_EQ(expr_header_of(e)->arg_texts, nullptr);
  char msg[EXPR_MSG_MAX + 1] = "";
  // X is 10, so the sum is 11. The callbacks return real values only if the evaluation has dropped
  // the writing flags first.
  EXPECT_EQ(eval_expr_full(&h, e, writer_test::sym_cb, writer_test::fcn_cb, 1, nullptr, msg, -9),
            11)
      << "the main instance clears the word and evaluates normally";
  EXPECT_EQ(parseval_flags(e), 0);
  free_expr_unlink(e);
}

// A host error raised inside a callback passes through the write; the header is left clean.
TEST(FormulaWriter, HostErrorPassesThrough) {
  // THROWS has to stay at position 3, because the callback chooses what to do by number and raises
  // the exception for 3.
  const char *const fcns[] = {"F", "G", "SUM", "THROWS", nullptr};
  char msg[EXPR_MSG_MAX + 1] = "";
  int32_t pos = 0;
  exprp e =
      pars_expr_full("1 + THROWS(X)", writer_test::symnames, fcns, msg, &pos, "", nullptr, nullptr);
  ASSERT_NE(e, nullptr) << msg;
  expr_test::host h;
  char text[100];
  // Passes the call on to the evaluation tests' callback, which is the one that raises the
  // exception.
  auto fcn = [](void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t, int32_t) {
    return expr_test::fcn_cb(cbarg, fcnno, args, nargs, 0, 0);
  };
  // The exception must arrive with its own type, not turned into a result of 1 or an error
  // message.
  EXPECT_THROW(parseval_expr_write(&h, e, text, sizeof text, writer_test::sym_cb, fcn),
               expr_test::host_error);
  // These hold even though the write was left by an exception, so the expression can be used or
  // released afterwards. The test still owns it and frees it below.
  EXPECT_EQ(expr_header_of(e)->host_text, nullptr);
  EXPECT_EQ(expr_header_of(e)->trap, nullptr);
  free_expr_unlink(e);
}

TEST(FormulaWriter, OtherEntryPointsShareTheObjects) {
  char msg[EXPR_MSG_MAX + 1] = "";
  int32_t pos = 0;
  // Created through the second instance and released through both, which works only if the two
  // share one layout and one link count.
  exprp e = EVAL_BO_pars_expr_full("2 + 3", writer_test::symnames, writer_test::fcnnames, msg, &pos,
                                   "2 + 3", nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  // Folds 2 + 3 into one constant node, so the root itself holds 5 afterwards. Nothing in the
  // formula needs the host, hence the null arguments.
  EVAL_BO_optimize_expr2(nullptr, e, nullptr, nullptr, nullptr);
  ASSERT_EQ(EVAL_BO_expr_is_constant(e), 1);
  EXPECT_EQ(expr_header_of(e)->root->value, 5);
  // Adds a second link and returns the same pointer, so two releases are due, one through each
  // instance. The expression must not be used after the second.
  EXPECT_EQ(EVAL_BO_expr_add_link(e), e);
  EVAL_BO_free_expr_unlink(e);
  free_expr_unlink(e);
}

} // namespace
