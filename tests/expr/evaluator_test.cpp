// Tests of evaluation: a table of formulas with their values for every operator and every
// built-in function, the string results, the evaluation errors, and the rules that look odd but
// are meant (the tolerance snap, division by zero giving 0, powers through exp and log).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "expr/expr_test_host.h"
#include "util/calendar.h"

namespace {

using expr_test::run;

// Computed by the same steps as the evaluator's power, so that an exact comparison holds. The
// result is just below 8, and comparing with 8 would fail.
const double kPow2_3 = std::exp(3 * std::log(2.0));

// One row of a table whose result must be a number; formulas that give strings have tables of
// their own, because a string result is a number only in its representation.
struct Case {
  const char *formula;
  double value;
  double tolerance; // 0: exact
  const char *reason;
};

// Evaluates each row with a fresh host through run, so an assignment or a log entry cannot affect
// a later row. It returns void because the ASSERT macros leave the function with a plain return.
void check_values(const Case *cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Case &c = cases[i];
    const expr_test::outcome o = run(c.formula);
    // A formula that does not parse ends the whole table, so later rows are not reported until
    // this one is mended.
    ASSERT_TRUE(o.parsed) << c.formula << ": " << o.message;
    EXPECT_EQ(o.message, "") << c.formula;
    // A string is handed back as a double too, so without this check a row could compare the
    // number that stands for a text.
    EXPECT_FALSE(o.is_string) << c.formula;
    // Exact comparison is the normal case, as the snap to 0 and the tolerance rules are themselves
    // under test. It also matches the minus infinity of LOG(0).
    if (c.tolerance == 0)
      EXPECT_EQ(o.value, c.value) << c.formula << ": " << c.reason;
    else
      EXPECT_NEAR(o.value, c.value, c.tolerance) << c.formula << ": " << c.reason;
  }
}

TEST(Evaluator, Operators) {
  // In doubles 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which the subtraction turns into 0. Near 1
  // the comparison tolerance lies between 1e-13 and 1e-11, as the two rows with > show. At 1e13 a
  // gap of 0.5 counts as equal, but a gap of 1 does not, because the a >= b + 1 test decides
  // first. Divisors are judged by ratio: 5 / 1e-40 gives 0, while 1e-10 / 1e-20, with a ratio of
  // only 1e10, divides.
  const Case cases[] = {
      {"X + Y", 30, 0, "host symbols X = 10, Y = 20"},
      {"0.1 + 0.2 - 0.3", 0, 0, "the difference snaps to 0 within the tolerance"},
      {"1e13 + 1 == 1e13", 0, 0, "the fast unequal test a >= b + 1"},
      {"1e13 + 0.5 == 1e13", 1, 0, "within the tolerance of the left value"},
      {"1 + 1e-13 > 1", 0, 0, "a difference below the tolerance is no difference"},
      {"1 + 1e-11 > 1", 1, 0, "a difference above it is"},
      {"8 - 3 - 2", 3, 0, "left to right"},
      {"-X", -10, 0, "negation"},
      {"0 * (1/0)", 0, 0, "a zero left factor gives 0"},
      {"0 / 0", 0, 0, "a zero numerator gives 0"},
      {"5 / 0", 0, 0, "division by zero gives 0"},
      {"5 / 1e-40", 0, 0, "a divisor tiny against the numerator gives 0"},
      {"1e-10 / 1e-20", 1e10, 1e-2, "a small divisor that is not tiny against it divides"},
      {"7 / 2", 3.5, 0, "plain division"},
      {"2 ^ 3", 7.999999999999998, 0, "powers go through exp and log"},
      {"2 ^ 3", kPow2_3, 0, "the same through the C library"},
      {"(-2) ^ 3", -kPow2_3, 0, "an odd whole power of a negative base is negative"},
      {"(-2) ^ -1", -0.5, 0, "negative odd power"},
      {"(-2) ^ 2", 4, 0, "even power"},
      {"0 ^ 0", 0, 0, "a zero base gives 0"},
      {"0 ^ -1", 0, 0, "also for negative powers"},
      {"4 ^ 0.5", 2, 1e-15, "a fractional power of a positive base"},
      {"1 < 2", 1, 0, "<"},
      {"2 < 1", 0, 0, "<"},
      {"1 <= 1", 1, 0, "<="},
      {"2 >= 3", 0, 0, ">="},
      {"3 > 2", 1, 0, ">"},
      {"1 <> 1", 0, 0, "<>"},
      {"1 <> 2", 1, 0, "<>"},
      {"1 NE 2", 1, 0, "NE"},
      {"2 == 2", 1, 0, "=="},
      {"0 AND X", 0, 0, "AND"},
      {"2 AND 3", 1, 0, "AND gives 1"},
      {"0 OR 0", 0, 0, "OR"},
      {"0 OR 5", 1, 0, "OR gives 1"},
      {"NOT 0.5", 0, 0, "NOT of a non-zero value"},
      {"NOT 0", 1, 0, "NOT 0"},
      {"IF 0 THEN X ELSE 2", 2, 0, "0 selects ELSE"},
      {"IF -1 THEN X ELSE 2", 10, 0, "anything else THEN"},
      {"\"B\" > \"A\"", 1, 0, "strings compare by their texts"},
      {"\"A\" < \"B\"", 1, 0, "strings compare by their texts"},
      {"\"AB\" == \"AB\"", 1, 0, "equal texts"},
      {"\"ab\" == \"AB\"", 0, 0, "case-sensitive"},
      {"\"AB\" <> \"AB\"", 0, 0, "<> of strings"},
      {"S == \"ABCDEFG\"", 1, 0, "a string from the host"},
  };
  check_values(cases, std::size(cases));
}

TEST(Evaluator, StringOperators) {
  // Minus on strings removes one occurrence, the first: "ABCAB" - "AB" leaves "CAB". A text that
  // does not occur leaves the left string as it is.
  struct StrCase {
    const char *formula;
    const char *text;
  } cases[] = {
      {"\"AB\" + \"CD\"", "ABCD"}, {"\"ABCAB\" - \"AB\"", "CAB"}, {"\"AB\" - \"X\"", "AB"},
      {"S + \"!\"", "ABCDEFG!"},   {"\"\" + \"\"", ""},
  };
  for (const StrCase &c : cases) {
    const expr_test::outcome o = run(c.formula);
    // Stops before the texts are compared, because text stays empty for a numeric or failed result
    // and the row that expects an empty string would then pass.
    ASSERT_TRUE(o.is_string) << c.formula << ": " << o.message;
    EXPECT_EQ(o.text, c.text) << c.formula;
  }
}

TEST(Evaluator, NumericBuiltins) {
  // A monthly rate of 6 / 1200 = 0.005 compounded over six months, as a yearly percentage of two
  // half-years: 200 * (1.005^6 - 1), about 6.0755.
  const double beq6 = 200 * (std::pow(1 + 6.0 / 1200, 6) - 1);
  // The rate per period of LEVEL_PMT(12, 12, 1200): 12 percent a year over twelve months. The
  // payment is then 12 / (1 - 1.01^-12), about 106.62. With 4 periods a year the same 12 percent
  // becomes 0.03.
  const double r = 0.01;
  // NEXT_PAYDATE moves by 12 / frequency months: from 20241015 at 4 a year it goes back in steps
  // of three months until it is not after 20240301, then forward to 20240415. LOCATE counts from
  // 0, and its third argument is the number of occurrences to skip. MOD with a negative divisor
  // does not follow C's fmod, which gives 1 for 7 and -3. In the last LEVEL_PMT row, 3e9 periods
  // are held at 2147483647, so n + 1 is formed as a double.
  const Case cases[] = {
      {"MIN(3, 1, 2)", 1, 0, "smallest"},
      {"MAX(3, 1, 2)", 3, 0, "largest"},
      {"STR2NUM(\"12.5\")", 12.5, 0, "atof of the text"},
      {"MINMAX(5, 3, 10)", 5, 0, "below the floor"},
      {"MINMAX(5, 12, 10)", 10, 0, "above the cap"},
      {"MINMAX(5, 7, 10)", 7, 0, "between"},
      {"MINMAX(8, 9, 4)", 8, 0, "the cap is raised to the floor"},
      {"MINMAX(-8, 9, -10)", -8, 0, "a negative floor above the cap"},
      {"VALID_DATE(20240131)", 1, 0, "valid"},
      {"VALID_DATE(20241301)", 0, 0, "month 13"},
      {"MONTHS_DIFF(20050301, 20050228)", 1, 0, "days ignored"},
      {"MONTHS_ADD(20050131, 1)", 20050231, 0, "the day of month is kept"},
      {"ROUND(1234.5678, 2)", 1234.57, 1e-9, "two places"},
      {"ROUND(-1.005, 2)", -1.01, 1e-12, "half away from zero with the nudge"},
      {"ROUND(2.675, 2)", 2.68, 1e-12, "2.675 is stored below the half"},
      {"ROUND(1234, -2)", 1234, 0, "negative places round to a whole number"},
      {"ROUND(2.5, 0)", 3, 0, "half away from zero"},
      {"ROUND(0, 3)", 0, 0, "zero"},
      {"DAYS_DIFF(20240301, 20240201)", 29, 0, "leap February"},
      {"UPCASE(5)", 5, 0, "a number comes back unchanged"},
      {"ABS(-3)", 3, 0, "absolute value"},
      {"ACOS(1)", 0, 0, "arc cosine"},
      {"ASIN(1)", std::asin(1.0), 0, "arc sine"},
      {"ATAN(1)", std::atan(1.0), 0, "arc tangent"},
      {"ATAN2(2, 1)", std::atan(0.5), 0, "the arc tangent of b / a"},
      {"ATAN2(5, 0)", 0, 0, "b = 0"},
      {"AVG(1, 2, 3, 4)", 2.5, 0, "mean"},
      {"CEIL(2.3)", 3, 0, "up"},
      {"CEIL(-2.3)", -2, 0, "up toward plus infinity"},
      {"CEIL(2.3, 0.5)", 2.5, 0, "to a step"},
      {"CEIL(2.0000000000001)", 2, 0, "within the tolerance of a multiple"},
      {"FLOOR(2.7)", 2, 0, "down"},
      {"FLOOR(-2.3)", -3, 0, "down toward minus infinity"},
      {"FLOOR(7, 5)", 5, 0, "to a step"},
      {"COS(0)", 1, 0, "cosine"},
      {"EXP(1)", std::exp(1.0), 0, "e"},
      {"LOG(EXP(2))", 2, 0, "natural logarithm"},
      {"LOG(0)", -HUGE_VAL, 0, "minus infinity, no error"},
      {"LOG10(1000)", 3, 0, "decimal logarithm"},
      {"MOD(7, 3)", 1, 0, "MOD"},
      {"MOD(-7, 3)", -1, 0, "MOD of a negative dividend"},
      {"MOD(7, -3)", -2, 0, "MOD by a negative divisor"},
      {"MOD(-7, -3)", 2, 0, "MOD of two negatives"},
      {"MOD(5, 0)", 5, 0, "MOD by zero gives the dividend"},
      {"SAFDIV(1, 0, 7)", 7, 0, "the default for a zero divisor"},
      {"SAFDIV(6, 3, 7)", 2, 0, "plain division"},
      {"SIN(0)", 0, 0, "sine"},
      {"SQRT(16)", 4, 0, "square root"},
      {"TAN(0)", 0, 0, "tangent"},
      {"COSH(0)", 1, 0, "hyperbolic cosine"},
      {"TANH(1)", std::tanh(1.0), 0, "hyperbolic tangent"},
      {"SINH(1)", std::sinh(1.0), 0, "hyperbolic sine"},
      {"YEAR(20240131)", 2024, 0, "year"},
      {"MONTH(20240131)", 1, 0, "month"},
      {"DAY(20240131)", 31, 0, "day"},
      {"DAYS_IN_MONTH(20240215)", 29, 0, "leap February"},
      {"DAYS_IN_MONTH(21000201)", 28, 0, "2100 is no leap year"},
      {"LOCATE(\"AB\", \"XABYAB\")", 1, 0, "first occurrence"},
      {"LOCATE(\"AB\", \"XABYAB\", 1)", 4, 0, "the second occurrence"},
      {"LOCATE(\"AB\", \"XABYAB\", -1)", 4, 0, "the last occurrence"},
      {"LOCATE(\"Q\", \"XAB\")", 3, 0, "none: the haystack's length"},
      {"DAYS_ADD(20240228, 2)", 20240301, 0, "across a leap day"},
      {"STRLEN(\"abc\")", 3, 0, "length"},
      {"STRLEN(S)", 7, 0, "length of a host string"},
      {"IS_YYYYMMDD(20240229)", 1, 0, "a real date"},
      {"IS_YYYYMMDD(20230229)", 0, 0, "no such day"},
      {"IS_YYYYMMDD(18991231)", 0, 0, "before 1900"},
      {"NEXT_PAYDATE(20240115, 4, 20240301)", 20240415, 0, "quarterly"},
      {"NEXT_PAYDATE(20240115, 12, 20240115)", 20240215, 0, "monthly, strictly after"},
      {"NEXT_PAYDATE(20241015, 4, 20240301)", 20240415, 0, "steps back first"},
      {"NEXT_PAYDATE(20240115, 0, 20240301)", 20240315, 0, "no frequency: monthly"},
      {"NEXT_PAYDATE(20240115, 1, 1e12)", 2000000115, 0, "a far limit ends, without overflow"},
      {"NEXT_PAYDATE(101, 12, 0)", 100100, 0,
       "dates below year 10 are held there: stepping back from year 0 went below zero, away"},
      {"NEXT_PAYDATE(-2e9, 1, -2e9)", 101200, 0, "negative dates likewise, stepping a year"},
      {"CDATE(\"5-jan-2005\")", 20050105, 0, "text date"},
      {"MEQ(0)", 0, 0, "zero yield"},
      {"MEQ(-400)", -1200, 0, "a base not above 0"},
      {"BEQ(6)", beq6, 1e-12, "monthly to semi-annual"},
      {"MEQ(BEQ(6))", 6, 1e-12, "MEQ undoes BEQ"},
      {"RATECONV(12, 12, 2)", (std::pow(1.01, 6) - 1) * 200, 1e-12, "monthly to semi-annual"},
      {"LEVEL_PMT(0, 12, 1200)", 100, 0, "zero rate"},
      {"LEVEL_PMT(6, 0, 1000)", 0, 0, "no periods"},
      {"LEVEL_PMT(12, 12, 1200)", 1200 * r / (1 - std::pow(1 + r, -12)), 1e-9, "annuity"},
      {"LEVEL_PMT(12, 4, 1200, 4)", 1200 * 0.03 / (1 - std::pow(1.03, -4)), 1e-9, "quarterly"},
      {"LEVEL_PMT(1e-12, 10, 1000)", 100, 1e-9, "a tiny rate uses the expansion"},
      {"LEVEL_PMT(1e-12, 3e9, 1000)",
       (1000 / 2147483647.0) * ((2147483648.0 / 2) * (1e-12 / 1200) + 1), 1e-18,
       "the expansion with the most periods: n + 1 overflowed as an integer"},
      {"IS_LEAP_YEAR(20000101)", 1, 0, "divisible by 400"},
      {"IS_LEAP_YEAR(19000101)", 0, 0, "divisible by 100"},
      {"IS_LEAP_YEAR(20240101)", 1, 0, "divisible by 4"},
      {"STRMATCH(\"A*B?\", \"AxyzBc\")", 1, 0, "wildcards"},
      {"STRMATCH(\"A*\", \"B\")", 0, 0, "no match"},
      {"STRMATCH(1, 2)", 1, 0, "neither a string"},
      {"STRMATCH(\"A\", 2)", 0, 0, "one not a string"},
      {"TODAY(0)", static_cast<double>(today_yyyymmdd()), 0, "today"},
      {"TODAY(1.5)", static_cast<double>(add_yyyymmdd_cal(today_yyyymmdd(), 2)), 0,
       "k rounded half away from 0"},
      {"TODAY(-1.5)", static_cast<double>(add_yyyymmdd_cal(today_yyyymmdd(), -2)), 0,
       "also below 0"},
      {"CONV_TO_VALID_DATE(20050231)", 20050228, 0, "clamped to the month's end"},
  };
  check_values(cases, std::size(cases));
}

TEST(Evaluator, StringBuiltins) {
  // SUBSTR takes a start counted from 0 and a length: start 2, length 3 of ABCDEFG is CDE. A start
  // below 0 acts as 0, a length past the end is cut, and a start past the end gives an empty
  // string. STRLPAD takes its fill character as a code, so '0' and 48 mean the same, and it does
  // not shorten a text that is already longer.
  struct StrCase {
    const char *formula;
    const char *text;
  } cases[] = {
      {"SUBSTR(2, 3, S)", "CDE"},
      {"SUBSTR(5, 10, S)", "FG"},
      {"SUBSTR(-1, 2, S)", "AB"},
      {"SUBSTR(9, 2, S)", ""},
      {"UPCASE(\"abC\")", "ABC"},
      {"LOCASE(\"AbC\")", "abc"},
      {"PROPCASE(\"mary ANN\")", "Mary Ann"},
      {"STRLPAD(\"7\", '0', 3)", "007"},
      {"STRLPAD(\"1234\", 48, 3)", "1234"},
      {"FNPATH(\"dir/sub/f.txt\")", "dir/sub"},
      {"FNBODY(\"dir/sub/f.txt\")", "f.txt"},
      {"FNEXT(\"dir/sub/f.txt\")", ".txt"},
      {"FNEXT(\"README\")", ""},
      {"FNPATH(\"c:f.txt\")", "c:"},
      {"FNBODY(\"c:f.txt\")", "f.txt"},
      {"FNPATH(\"f\")", ""},
      {"FNBODY(\"f\")", "f"},
      {"DECIMAL(3.14159, 2)", "3.14"},
      {"DECIMAL(-2, 1)", "-2.0"},
      {"DECIMAL(1.25, -1)", "1"},
      {"STRIPSTR(\"aXbXc\", \"X\")", "abc"},
      {"STRIPSTR(\"aXXbb\", \"Xb\")", "a"},
      {"STRIPSTR(\"abc\", \"\")", "abc"},
  };
  for (const StrCase &c : cases) {
    const expr_test::outcome o = run(c.formula);
    ASSERT_TRUE(o.is_string) << c.formula << ": " << o.message;
    EXPECT_EQ(o.text, c.text) << c.formula;
  }
  // Compared through value, since a numeric argument gives a numeric result and leaves text empty.
  EXPECT_EQ(run("STRIPSTR(5, \"X\")").value, 5) << "a number comes back unchanged";
}

TEST(Evaluator, Errors) {
  // The texts are compared in full, down to the blank that ends the ACOS and ASIN messages.
  // RATECONV numbers its arguments from 0, so Arg #1 is the second one.
  struct ErrCase {
    const char *formula;
    const char *message;
  } cases[] = {
      {"(-8) ^ (1/3)", "Negative number raised to a power"},
      {"ACOS(2)", "ACOS only valid between 1 & -1 "},
      {"ASIN(-2)", "ASIN only valid between 1 & -1 "},
      {"LOG(-1)", "LOG of negative val"},
      {"LOG10(-1)", "LOG10 of negative val"},
      {"SQRT(-1)", "SQRT of negative val"},
      {"STD(1, 2)", "Bad function code#"},
      {"STRLPAD(5, 48, 3)", "First arg to STRLPAD must be a string"},
      {"DECIMAL(1, 31)", "precision arg to DECIMAL cannot be greater than 30"},
      {"STR2NUM(5)", "arg to STR2NUM must be a string"},
      {"SUBSTR(1, 1, 5)", "third arg to SUBSTR must be string"},
      {"FNPATH(1)", "arg to FNPATH must be a string"},
      {"FNBODY(1)", "arg to FNBODY must be a string"},
      {"FNEXT(1)", "arg to FNEXT must be a string"},
      {"ERRDIE(\"my own text\")", "my own text"},
      {"ERRDIE(1)", "arg to ERRDIE must be a string"},
      {"LOCATE(1, \"A\")", "first 2 args to LOCATE must be string"},
      {"LOCATE(\"A\", 1)", "first 2 args to LOCATE must be string"},
      {"STRLEN(1)", "arg to STRLEN must be a string"},
      {"CDATE(1)", "arg to CDATE must be a string"},
      {"CDATE(\"31-XYZ-2005\")", "Bad CDATE string: 31-XYZ-2005"},
      {"MOVAVG(1, 2)", "MOVAVG 1st arg not a symbol"},
      {"MOVAVG(X, 0)", "MOVAVG 2nd arg < 0"},
      {"RATECONV(5, 0, 12)", "RATECONV: Arg #1 is expected to be frequency per year"},
      {"RATECONV(5, 12, 200)", "RATECONV: Arg #2 is expected to be frequency per year"},
      // A frequency above 12 would step by 0 months and loop for ever.
      {"NEXT_PAYDATE(20240115, 13, 20240301)",
       "NEXT_PAYDATE: frequency 13 is above 12 payments per year"},
  };
  for (const ErrCase &c : cases) {
    const expr_test::outcome o = run(c.formula);
    // These are errors of evaluation, not of parsing: even STD, which has no working function
    // behind it, must get through the parser.
    ASSERT_TRUE(o.parsed) << c.formula << ": " << o.message;
    // -999 is the failure value that run hands to the evaluator, so an error replaces the whole
    // result.
    EXPECT_EQ(o.value, -999) << c.formula;
    EXPECT_EQ(o.message, c.message) << c.formula;
  }
}

TEST(Evaluator, BuiltInSumWithoutAHostSum) {
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos;
  // Parsed without any host names, because the shared test host has a SUM of its own that returns
  // 1000 plus the arguments.
  exprp e = pars_expr_full("SUM(1, 2, 3)", nullptr, nullptr, msg, &pos, "", nullptr, nullptr);
  ASSERT_NE(e, nullptr) << msg;
  // No host and no callbacks are needed, as the formula refers to no symbol and no host function.
  EXPECT_EQ(eval_expr_full(nullptr, e, nullptr, nullptr, 0, nullptr, msg, -1), 6);
  free_expr_unlink(e);
}

TEST(Evaluator, MovingAverageAsksForEarlierPeriods) {
  expr_test::host h;
  // The key is symbol number * 100 + periods back, so these are X one and two periods ago. With
  // the current 10 the mean is (10 + 7 + 4) / 3 = 7.
  h.history[2 * 100 + 1] = 7;
  h.history[2 * 100 + 2] = 4;
  const expr_test::outcome o = run("MOVAVG(X, 3)", &h);
  EXPECT_EQ(o.value, 7);
  // The current period is asked for first, then each earlier one in turn.
  EXPECT_EQ(h.log, (std::vector<std::string>{"S2@0", "S2@1", "S2@2"}));
}

TEST(Evaluator, ShortCircuitsDoNotCallTheHost) {
  // In each formula X stands where it is not needed for the result, so a single log entry would
  // show that the operand was evaluated after all.
  for (const char *formula : {"0 AND X", "1 OR X", "IF 0 THEN X ELSE 2", "IF 1 THEN 2 ELSE X"}) {
    expr_test::host h;
    run(formula, &h);
    EXPECT_TRUE(h.log.empty()) << formula;
  }
  expr_test::host h;
  run("A + B * X + B", &h);
  // B appears twice in the log because its value is not remembered between references.
  EXPECT_EQ(h.log, (std::vector<std::string>{"S0@0", "S1@0", "S2@0", "S1@0"}))
      << "left before right, every reference asks again";
}

TEST(Evaluator, MinmaxWarningGoesToTheHostsWarningFunction) {
  expr_test::host h;
  // The helper passes the formula text to the parser a second time as the expression's
  // description, and the warning below quotes that text.
  exprp e = expr_test::parse("MINMAX(8, 9, 4) + MINMAX(-8, 9, -10)");
  // 5 is the position of WARN in the test host's function names, whose callback stores the text it
  // receives.
  parseval_set_warn_fcnno(e, 5);
  const double v =
      eval_expr_full(&h, e, expr_test::sym_cb, expr_test::fcn_cb, 1, nullptr, nullptr, -999);
  // Each call returns its floor, so the sum is 8 + -8 = 0; the warning does not change the value.
  EXPECT_EQ(v, 0);
  ASSERT_EQ(h.warnings.size(), 1u) << "a negative floor gives no warning";
  // The cap is reported as it was written, 4, not as the 8 it is raised to.
  EXPECT_EQ(h.warnings[0], "Inconsistent MINMAX parameters - floor (8.000000) > cap (4.000000) - "
                           "in expression MINMAX(8, 9, 4) + MINMAX(-8, 9, -10)");
  // With the number set to 0 the same formula gives no warning. The list is cleared first, or the
  // earlier text would still be in it.
  parseval_set_warn_fcnno(e, 0);
  h.warnings.clear();
  eval_expr_full(&h, e, expr_test::sym_cb, expr_test::fcn_cb, 1, nullptr, nullptr, -999);
  EXPECT_TRUE(h.warnings.empty());
  free_expr_unlink(e);
}

TEST(Evaluator, AssignmentPassesTheValueToTheHost) {
  expr_test::host h;
  const expr_test::outcome o = run("A := 5", &h);
  EXPECT_EQ(o.value, 5);
  // The symbol callback learns that it is asked to store from parseval_assign_val, and finds the
  // value 5 there.
  EXPECT_EQ(h.assigned, std::vector<double>{5});
  EXPECT_EQ(h.log, std::vector<std::string>{"S0@0"}) << "one call, for the store";
  // A second host, so that the store and the log of the first assignment do not mix with this one.
  expr_test::host h2;
  const expr_test::outcome f = run("F(1, X) := 2 + 3", &h2);
  // The test host answers a store through a function with the value plus 0.5, which makes its
  // answer distinguishable from the assigned 5.
  EXPECT_EQ(f.value, 5.5) << "the value is what the host returns";
  EXPECT_EQ(h2.assigned, std::vector<double>{5});
  // The target's arguments are evaluated first, so X is read, and then F is called once with both
  // of them to do the store.
  EXPECT_EQ(h2.log, (std::vector<std::string>{"S2@0", "F0(2)"}));
}

} // namespace
