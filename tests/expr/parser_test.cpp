// Tests of the parser: grouping and precedence (shown by values), the messages and positions of
// every parse error, name resolution against the host's lists and the built-ins, argument
// counts, and where an expression followed by other text ends.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "expr/expr_test_host.h"

namespace {

using expr_test::parse;
using expr_test::run;

// Where it can, a case uses numbers for which the wrong grouping gives another value. 10 - 2 - 3
// is 5 from the left but 11 from the right, and 1 OR 0 AND 0 is 1, but would be 0 if OR bound
// tighter.
TEST(Parser, PrecedenceAndGrouping) {
  struct Case {
    const char *formula;
    // Compared with EXPECT_EQ, so exactly. The powers are therefore spelled as exp and log steps
    // instead of a rounded literal such as 64, which could differ in the last bits. Grouping 2 ^ 3
    // ^ 2 from the right would give about 512.
    double value;
    const char *reason;
  } cases[] = {
      {"2 + 3 * 4", 14, "* binds tighter than +"},
      {"(2 + 3) * 4", 20, "brackets"},
      {"10 - 2 - 3", 5, "left-associative minus"},
      {"8 / 4 / 2", 1, "left-associative division"},
      {"2 ^ 3 ^ 2", std::exp(2 * std::log(std::exp(3 * std::log(2.0)))), "(2 ^ 3) ^ 2"},
      {"-2 ^ 2", 4, "unary minus binds tighter than ^"},
      {"2 * -3 ^ 2", 2 * std::exp(2 * std::log(3.0)), "a unary operator after a binary one"},
      {"- A * B", -2, "(-A) * B with A = 1, B = 2"},
      {"NOT A EQ B", 0, "(NOT A) EQ B: 0 == 2 is 0"},
      {"NOT 0 EQ 1", 1, "(NOT 0) EQ 1"},
      {"1 OR 0 AND 0", 1, "AND binds tighter than OR"},
      {"0 AND 1 OR 1", 1, "(0 AND 1) OR 1"},
      {"1 + 2 < 4", 1, "comparison below arithmetic"},
      {"1 < 2 AND 3 < 4", 1, "AND below comparisons"},
      {"1 + IF A THEN 2 ELSE 3 + 4", 3, "1 + (IF A THEN 2 ELSE (3 + 4)) with A = 1"},
      {"1 + IF 0 THEN 2 ELSE 3 + 4", 8, "the ELSE part extends to the right"},
      {"IF 0 THEN 1 ELSE IF 1 THEN 2 ELSE 3", 2, "IFs nest without brackets"},
      {"+5", 5, "unary plus"},
      {"F()", 0, "host call without arguments"},
      {"G(1, 2, 3)", 3, "host call with three arguments"},
  };
  for (const Case &c : cases) {
    const expr_test::outcome o = run(c.formula);
    // A failed parse has no value worth comparing, so the test stops here and shows the parser's
    // message.
    ASSERT_TRUE(o.parsed) << c.formula << ": " << o.message;
    EXPECT_EQ(o.value, c.value) << c.formula << ": " << c.reason;
  }
}

// Each case pairs the exact message text with the offset, counted from 0, that the parser reports.
// Changing the wording of a message means changing it here too.
TEST(Parser, ErrorMessagesAndPositions) {
  struct Case {
    const char *formula;
    const char *message;
    // Usually the start of the token at which the parser gave up: 3 for B in "(A B)", or the
    // text's length when it ran out, as 4 for "5 + ". Errors about a name point to the token after
    // it: "ABS + 1" gives 4, the plus sign. Argument count errors are found after the closing
    // bracket, so MIN(1) gives 6.
    int32_t pos;
  } cases[] = {
      {"= B", "Expecting a number, symbolname, or function", 0},
      {"5 + ", "Expecting a number, symbolname, or function", 4},
      {"A +", "Expecting a number, symbolname, or function", 3},
      {"THEN 1 ELSE 2", "THEN or ELSE keyword does not belong to an IF", 0},
      {"IF A THEN 1", "ELSE keyword is missing", 11},
      {"IF A 1 ELSE 2", "THEN keyword is missing", 5},
      {"(A B)", "Expecting a closing right parenthesis but found the \"B\" character", 3},
      {"(A 5)", "Expecting a closing right parenthesis", 3},
      {"(A", "Expecting a closing right parenthesis", 2},
      {"A + Q", "Unknown symbol variable Q ", 5},
      {"ABS + 1", "Function ABS cannot be used as a symbol variable", 4},
      {"F + 1", "Function F cannot be used as a symbol variable", 2},
      {"NOPE(1)", "Unknown function NOPE ", 4},
      {"F(1,)", "Expecting a number, symbolname, or function", 4},
      {"F(1 2)", "Function argument error", 4},
      {"F(1", "Function argument error", 3},
      {"MIN(1)", "PARSFUNC: func MIN need at least 2 args", 6},
      {"TODAY()", "PARSFUNC: func TODAY need at least 1 args", 7},
      {"ROUND(1,2,3)", "PARSFUNC: func ROUND can have at most 2 args", 12},
      {"INT(2.5)", "PARSFUNC: unknown function 21", 8},
      {"ABS(X) := 3", "Invalid use of assignment op :=, left tkn must be user symbol/function", 7},
      {"3 := A", "Invalid use of assignment op :=, left tkn must be user symbol/function", 2},
      {"A := B := C", "Invalid use of assignment op :=, left tkn must be user symbol/function", 7},
      {"1.2.3 + A", "Bad use of decimal point", 0},
      // The number before the bad one is already a node: it must be freed with the rest.
      {"A + 1 2.3.4", "Bad use of decimal point", 6},
  };
  for (const Case &c : cases) {
    std::string msg;
    // No case expects -99, so a parse that fails without setting the position is caught.
    int32_t pos = -99;
    exprp e = parse(c.formula, &msg, &pos);
    EXPECT_EQ(e, nullptr) << c.formula;
    EXPECT_EQ(msg, c.message) << c.formula;
    EXPECT_EQ(pos, c.pos) << c.formula;
    // Has something to release only when a formula that should fail was accepted; the checks above
    // are EXPECTs, so the loop goes on to the next case.
    free_expr_unlink(e);
  }
}

// The limit is tested from both sides: 200 arguments pass and 201 fail. The closing bracket is
// left off args200 so that both formulas can be built from it.
TEST(Parser, TooManyArgumentsFailBeforeTheTwoHundredAndFirst) {
  std::string args200 = "F(1";
  // Starts at 1 because the text already holds the first argument: 1 + 199 = 200. F adds up its
  // arguments, so the value 200 below also shows that none was lost.
  for (int i = 1; i < 200; ++i) args200 += ",1";
  const expr_test::outcome ok = run((args200 + ")").c_str());
  ASSERT_TRUE(ok.parsed) << ok.message;
  EXPECT_EQ(ok.value, 200);
  std::string msg;
  EXPECT_EQ(parse((args200 + ",1)").c_str(), &msg), nullptr);
  EXPECT_EQ(msg, "Too many function args");
}

// Every stage recurses once per level of nesting, so nesting is bounded at parse time: operands
// parsed one inside another (brackets, unary operators, IF parts, arguments) and levels of the
// tree (a long chain of one operator nests the tree but not the parse). Beyond the bound the
// stack of the parser or the evaluator overflowed.
TEST(Parser, NestingBeyondTheBound) {
  auto repeat = [](const char *piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
      s += piece;
    return s;
  };
  // The inputs follow the constant, but the message expected below spells out 1000, so a new bound
  // needs that text changed as well.
  const int bound = EXPR_MAX_DEPTH;
  struct Case {
    std::string formula;
    bool parses;
    // Offset of the first operand that is one level too deep. With 1000 brackets X stands at 1000;
    // with "ABS(" at four characters a level it stands at 4000. The long chain fails at 4001, the
    // end of its text. One "IF X THEN 1 ELSE " has 17 characters, so the last IF starts at 17 *
    // 999 and its condition 3 further on.
    int32_t pos; // of the failure
    const char *reason;
  } cases[] = {
      {repeat("(", bound - 1) + "X" + repeat(")", bound - 1), true, 0, "brackets up to the bound"},
      {repeat("(", bound) + "X" + repeat(")", bound), false, bound, "one bracket more"},
      {repeat("-", bound) + "X", false, bound, "unary minus: the operand is one level down"},
      {repeat("ABS(", bound) + "X" + repeat(")", bound), false, 4 * bound, "nested calls"},
      {"X" + repeat(" + X", bound - 1), true, 0, "a chain whose tree is as deep as the bound"},
      {"X" + repeat(" + X", bound), false, 4 * bound + 1, "a chain one level deeper"},
      {repeat("IF X THEN 1 ELSE ", bound) + "2", false, 17 * (bound - 1) + 3,
       "IFs in ELSE parts: the condition of the last IF is one level too deep"},
  };
  for (const Case &c : cases) {
    std::string msg;
    int32_t pos = -99;
    exprp e = parse(c.formula.c_str(), &msg, &pos);
    // Compares two yes/no answers, so one line covers the formulas that must parse and those that
    // must not.
    EXPECT_EQ(e != nullptr, c.parses) << c.reason << ": " << msg;
    if (!c.parses) {
      EXPECT_EQ(msg, "Formula nested too deeply (max depth=1000)") << c.reason;
      EXPECT_EQ(pos, c.pos) << c.reason;
    }
    free_expr_unlink(e);
  }
}

TEST(Parser, FunctionLookUpOrder) {
  // MAX begins with M: the built-in wins over the host's MAX. SUM is found in the host list first.
  EXPECT_EQ(run("MAX(1, 5)").value, 5);
  // The plain sum would be 6; 1006 shows that the host's own SUM was called.
  EXPECT_EQ(run("SUM(1, 5)").value, 1006);
  exprp e = parse("SUM(1, 2)");
  int32_t fcnno = -1, nargs = -1;
  // Must hold before the two numbers are read, since they are the outputs of this call. The index
  // comes back as a plain 2, although the node stores its complement.
  ASSERT_TRUE(expr_is_userfunc(e, &fcnno, &nargs, nullptr));
  EXPECT_EQ(fcnno, 2);
  EXPECT_EQ(nargs, 2);
  free_expr_unlink(e);
  e = parse("MAX(1, 2)");
  EXPECT_TRUE(expr_is_fcn(e));
  // The three null outputs ask for the yes/no answer alone.
  EXPECT_FALSE(expr_is_userfunc(e, nullptr, nullptr, nullptr));
  free_expr_unlink(e);
}

// ~1 is -2. The complement makes index 0 into -1, so even the first host function has a negative
// number, which a plain minus sign would not achieve.
TEST(Parser, HostFunctionNumbersAreComplementsOfTheirIndex) {
  exprp e = parse("G(1)");
  EXPECT_EQ(expr_header_of(e)->root->fcnno, ~1);
  free_expr_unlink(e);
}

TEST(Parser, WhereAnExpressionFollowedByOtherTextEnds) {
  struct Case {
    const char *text;
    const char *keep;
    // One more than the offset of the token that ended the expression: the semicolon of "A + B
    // ;REST" is at 6, giving 7. It is -1 when the whole text was used.
    int32_t pos;
    // The keep text loses as many characters at its end as the parsed text has left over, then its
    // trailing blanks. For "A THEN" the four characters of THEN are left, so "IF A THEN" becomes
    // "IF A".
    const char *kept;
  } cases[] = {
      {"A + B ;REST", "X = A + B ;REST", 7, "X = A + B"},
      {"A + B", "X = A + B", -1, "X = A + B"},
      {"A = B", "A = B", 3, "A"},
      {"A B", "A B", 3, "A"},
      {"A THEN", "IF A THEN", 3, "IF A"},
      {"A + B  ", "A + B  ", -1, "A + B"},
  };
  for (const Case &c : cases) {
    char msg[EXPR_MSG_MAX + 1] = "";
    int32_t pos = -99;
    exprp e = pars_expr_full(c.text, expr_test::symnames, expr_test::fcnnames, msg, &pos, c.keep,
                             nullptr, nullptr);
    ASSERT_NE(e, nullptr) << c.text << ": " << msg;
    EXPECT_EQ(pos, c.pos) << c.text;
    // The expression pointer itself reads as the kept text; the parsed data is reached through
    // expr_header_of.
    EXPECT_STREQ(e, c.kept) << c.text;
    free_expr_unlink(e);
  }
}

TEST(Parser, NoKeepTextKeepsNothingAndNoTextIsRefused) {
  char msg[EXPR_MSG_MAX + 1] = "";
  int32_t pos = -99;
  exprp e = pars_expr_full("A", expr_test::symnames, nullptr, msg, &pos, nullptr, nullptr, nullptr);
  ASSERT_NE(e, nullptr);
  // Without a keep text the expression still reads as a valid, empty string.
  EXPECT_STREQ(e, "");
  free_expr_unlink(e);
  EXPECT_EQ(pars_expr_full(nullptr, nullptr, nullptr, msg, &pos, "x", nullptr, nullptr), nullptr);
  EXPECT_STREQ(msg, "NULL in_string");
  EXPECT_EQ(pos, 0);
}

// A symbol or a host function call may stand left of := whereas the built-in ABS(X) is refused in
// the error cases above. An unknown name is reported as unknown, not as a bad assignment.
TEST(Parser, AssignmentTargets) {
  EXPECT_TRUE(run("A := 3").parsed);
  EXPECT_TRUE(run("F(1) := 3").parsed);
  std::string msg;
  EXPECT_EQ(parse("Q := 3", &msg), nullptr);
  EXPECT_EQ(msg, "Unknown symbol variable Q ");
}

} // namespace
