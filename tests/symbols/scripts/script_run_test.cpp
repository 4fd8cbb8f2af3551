// Scripts parsed from text and run: statements, loops, SWITCH, functions, typed RETURN values,
// variables that keep or lose their values between runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "symbols/scripts/script_fixture.h"
#include "symbols/scripts/script_values.h"

namespace {

using ::testing::HasSubstr;

// Gives the loop case its expected value without the script's own arithmetic: sum_to(10) is 55.
double sum_to(int n) {
  double s = 0;
  for (int i = 1; i <= n; ++i) s += i;
  return s;
}

// A condition counts as true by its size and not its sign: 5E-9 is false and -1E-8 is true. The
// SWITCH value 3.0000000000001 is about 1e-13 from 3, inside the 1e-12 tolerance. Variables
// without an initial value start at 0, which the sums and BUMP rely on. TIMESK reads K at the time
// of the call, so it gives 2 * 5 and not 2 * 3.
TEST(ScriptRun, StatementsComputeTheReturnedDouble) {
  struct Case {
    const char *what;
    std::string body;
    double expected;
  } cases[] = {
      {"assignment", "{\n VAR DOUBLE X = 2;\n X = X * 3;\n RETURN X + 1;\n}\n", 2 * 3 + 1},
      {"if else", "{\n VAR DOUBLE X = 4;\n IF (X > 5) RETURN 1;\n ELSE RETURN 2;\n}\n", 2},
      {"condition 5e-9 is false", "{\n IF (5E-9) RETURN 1;\n ELSE RETURN 2;\n}\n", 2},
      {"condition -1e-8 is true", "{\n IF (-1E-8) RETURN 1;\n ELSE RETURN 2;\n}\n", 1},
      {"for loop", "{\n VAR DOUBLE I, S;\n FOR (I = 1; I <= 10; I = I + 1) S = S + I;\n RETURN S;\n}\n",
       sum_to(10)},
      {"for without condition ends by break",
       "{\n VAR DOUBLE I;\n FOR (I = 0; ; I = I + 1) {\n  IF (I >= 7) BREAK;\n }\n RETURN I;\n}\n",
       7},
      {"while with break",
       "{\n VAR DOUBLE I = 1;\n WHILE (I > 0) {\n  I = I * 2;\n  IF (I > 100) BREAK;\n }\n RETURN I;\n}\n",
       128},
      {"return from inside a loop ends the script",
       "{\n VAR DOUBLE I;\n WHILE (1) {\n  I = I + 1;\n  IF (I == 3) RETURN I * 10;\n }\n RETURN -1;\n}\n",
       30},
      {"switch falls through shared labels",
       "{\n VAR DOUBLE X = 1;\n SWITCH (X) {\n CASE 1: 2:\n  RETURN 12;\n CASE ELSE:\n  RETURN 99;\n }\n}\n",
       12},
      {"switch case matches within 1e-12",
       "{\n SWITCH (3.0000000000001) {\n CASE 3:\n  RETURN 3;\n CASE ELSE:\n  RETURN 0;\n }\n}\n",
       3},
      {"switch without a match falls to else",
       "{\n SWITCH (0.5) {\n CASE 0:\n  RETURN 1;\n CASE ELSE:\n  RETURN 2;\n }\n}\n", 2},
      {"function call",
       "{\n FUNCTION DOUBLE SQ(DOUBLE A) {\n  RETURN A * A;\n }\n RETURN SQ(4) + SQ(1);\n}\n",
       4 * 4 + 1 * 1},
      {"function reads a script variable declared before it",
       "{\n VAR DOUBLE K = 3;\n FUNCTION DOUBLE TIMESK(DOUBLE A) {\n  RETURN A * K;\n }\n"
       " K = 5;\n RETURN TIMESK(2);\n}\n",
       2 * 5},
      {"call statement runs the function",
       "{\n VAR DOUBLE N;\n FUNCTION NONE BUMP() {\n  N = N + 1;\n  RETURN;\n }\n BUMP();\n BUMP();\n"
       " RETURN N;\n}\n",
       2},
  };
  for (const Case &c : cases) {
    ScriptDeal d;
    ASSERT_TRUE(d.parse(query("DOUBLE", c.body))) << c.what << ": " << ::testing::PrintToString(d.messages());
    // The run must succeed before `retval` is read, since an error would leave no result of this
    // script in it.
    ASSERT_EQ(d.run(), 0) << c.what << ": " << d.msg();
    // The type tells which member of `v` holds the result, so it is checked along with the value.
    EXPECT_EQ(d.h->retval.type, CM_DATAVAL_DOUBLE) << c.what;
    EXPECT_DOUBLE_EQ(d.h->retval.v.d, c.expected) << c.what;
  }
}

// A value very close to a whole number is taken as that number: 2.9999999999999 is about 1e-13
// below 3 and gives 3. Others are cut toward zero, so 2.5 gives 2, -2.5 gives -2 and -0.9 gives 0.
TEST(ScriptRun, IntegerResultsRoundOnlyWithinRelativeTolerance) {
  struct Case {
    const char *value;
    int32_t expected;
  } cases[] = {{"2.9999999999999", 3}, {"2.5", 2}, {"-2.5", -2}, {"7", 7}, {"-0.9", 0}};
  for (const Case &c : cases) {
    ScriptDeal d;
    ASSERT_TRUE(d.parse(query("INT", std::string("{\n RETURN ") + c.value + ";\n}\n"))) << c.value;
    ASSERT_EQ(d.run(), 0) << d.msg();
    EXPECT_EQ(d.h->retval.type, CM_DATAVAL_INT) << c.value;
    EXPECT_EQ(d.h->retval.v.i, c.expected) << c.value;
  }
}

// With STATIC and an initial 5, the first run returns 5 + 1 = 6 and the second goes on from 6 to
// 7. Without STATIC, N is set to 5 again and both runs return 6.
TEST(ScriptRun, StaticVariablesKeepTheirValueBetweenRuns) {
  struct Case {
    const char *declaration;
    int32_t first, second;
  } cases[] = {
      {"VAR STATIC INT N = 5;", 6, 7},
      {"VAR INT N = 5;", 6, 6},
      {"VAR STATIC INT N;", 1, 1}, // no initial value: reset like any other
  };
  for (const Case &c : cases) {
    ScriptDeal d;
    ASSERT_TRUE(d.parse(query("INT", std::string("{\n ") + c.declaration +
                                         "\n N = N + 1;\n RETURN N;\n}\n")))
        << c.declaration << ::testing::PrintToString(d.messages());
    ASSERT_EQ(d.run(), 0) << d.msg();
    EXPECT_EQ(d.h->retval.v.i, c.first) << c.declaration;
    // The second run uses the same handle without a new parse, because the kept value lives with
    // the parsed script.
    ASSERT_EQ(d.run(), 0) << d.msg();
    EXPECT_EQ(d.h->retval.v.i, c.second) << c.declaration;
  }
}

TEST(ScriptRun, StringResultsAndTheirPermittedValues) {
  const std::string head = "SCRIPT_TYPE = ASSET_QUERY\nSCRIPT_RETURN_TYPE = STRING\n"
                           "SCRIPT_RETURN_VALUES = { \"Yes\", \"No\" }\n";
  ScriptDeal d;
  ASSERT_TRUE(d.parse(head + "{\n VAR STRING S = \"Yes\";\n RETURN S;\n}\n"))
      << ::testing::PrintToString(d.messages());
  ASSERT_EQ(d.run(), 0) << d.msg();
  // ASSERT is needed here: `v.s` may be read as a string only when the type says so.
  ASSERT_EQ(d.h->retval.type, CM_DATAVAL_STRING);
  EXPECT_STREQ(d.h->retval.v.s, "Yes");

  // The parse accepts "Maybe"; the list of permitted values is applied when the RETURN runs.
  ASSERT_TRUE(d.parse(head + "{\n RETURN \"Maybe\";\n}\n"));
  EXPECT_NE(d.run(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("return value \"Maybe\" is not in list specified by script header"));

  // A number where a STRING is required.
  ASSERT_TRUE(d.parse(head + "{\n RETURN 1;\n}\n"));
  // The literal 1 is reported as DOUBLE although it is written without a decimal point.
  EXPECT_NE(d.run(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("return value type \"DOUBLE\" not matching required return type "
                                 "\"STRING\""));
}

// The call F(1, 2) parses although F takes one argument; the count is compared only when the call
// runs.
TEST(ScriptRun, FunctionArgumentCountMustMatch) {
  ScriptDeal d;
  ASSERT_TRUE(d.parse(query("DOUBLE", "{\n FUNCTION DOUBLE F(DOUBLE A) {\n  RETURN A;\n }\n"
                                      " RETURN F(1, 2);\n}\n")))
      << ::testing::PrintToString(d.messages());
  EXPECT_NE(d.run(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("function # args not match"));
}

TEST(ScriptRun, NullHandleSetsTheErrorText) {
  ScriptDeal d;
  // Called without land(), since a NULL handle is answered with the return value 1 and not with a
  // jump. The error text is still set on the deal.
  EXPECT_EQ(cm_exec_script(&d.deal, nullptr), 1);
  EXPECT_THAT(d.msg(), HasSubstr("CM_EVAL_SCRIPT: Null script handle"));
}

} // namespace
