// The symbols and functions a script reaches: its own variables and functions, the caller's
// through the handler contract, and the deal's in the loan context of the script's pool; and the
// release of a script with nested functions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "symbols/scripts/script_fixture.h"
#include "symbols/scripts/script_values.h"

namespace {

using ::testing::HasSubstr;

// Script header shared by the DOUBLE tests; each appends a body in braces. A test that needs
// another return type writes its own header.
const std::string kDouble = "SCRIPT_TYPE = ASSET_QUERY\nSCRIPT_RETURN_TYPE = DOUBLE\n";

// What the caller's handlers do, set per test.
struct Answer {
  // Selects which member of the value union put() fills: number serves DOUBLE and INT, text serves
  // every other type.
  int32_t type = CM_DATAVAL_DOUBLE;
  double number = 0;
  const char *text = nullptr;
  int32_t result = 0;
  // The copy is shallow: a string argument is kept as a pointer, so it can be read after the run
  // only while the script's own string is alive.
  std::vector<cm_dataval> seen; // the arguments of the last function call
  // Indices start at 0, so -1 means that neither handler was called.
  int32_t last_number = -1;
};
// Global because the handlers are plain function pointers with no capture. The CallerDeal
// constructor resets it, so a test must set its fields after creating the deal.
Answer answer;

// Delivers the answer the way a handler has to: the script pointer is really the script handle,
// and the value goes into its retval.
void put(void *script) {
  cm_dataval v{};
  v.type = answer.type;
  if (answer.type == CM_DATAVAL_DOUBLE) v.v.d = answer.number;
  else if (answer.type == CM_DATAVAL_INT) v.v.i = static_cast<int32_t>(answer.number);
  else v.v.s = const_cast<char *>(answer.text);
  cm_copy_dataval(nullptr, &static_cast<scrhdlp>(script)->retval, &v);
}

// The value is stored even when the returned status reports failure, which lets a test pair a
// valid value with -999.
int32_t sym_handler(OCMO *, void *script, int32_t symno, int32_t, int32_t, int32_t) {
  answer.last_number = symno;
  put(script);
  return answer.result;
}

int32_t fcn_handler(OCMO *, void *script, int32_t fcnno, cm_dataval *args, int32_t nargs,
                    int32_t) {
  answer.last_number = fcnno;
  answer.seen.assign(args, args + nargs);
  put(script);
  return answer.result;
}

// The position in the list is the number passed to the handler: RATE is 0, HAIRCUT is 1. The
// closing nullptr is not included in the counts set below.
const char *kSymbols[] = {"RATE", "HAIRCUT", nullptr};
const char *kFunctions[] = {"LOOKUP_RATE", nullptr};

struct CallerDeal : ScriptDeal {
  CallerDeal() {
    answer = Answer{};
    record->script_symlist = kSymbols;
    record->script_nsymlist = 2;
    record->script_symhandler = sym_handler;
    record->script_funclist = kFunctions;
    record->script_nfunclist = 1;
    record->script_funchandler = fcn_handler;
  }
  // Reads the double member without checking retval's type, so it is meaningful only after a
  // successful run of a DOUBLE script.
  double result() const { return h->retval.v.d; }
};

TEST(ScriptCallbacks, CallerSymbolsAndFunctionsAnswerThroughTheHandlers) {
  CallerDeal d;
  ASSERT_TRUE(d.parse(kDouble + "{\n RETURN HAIRCUT * 2;\n}\n")) << ::testing::PrintToString(d.messages());
  answer.number = 0.25;
  ASSERT_EQ(d.run(), 0) << d.msg();
  EXPECT_EQ(answer.last_number, 1); // HAIRCUT is the caller's second symbol
  EXPECT_DOUBLE_EQ(d.result(), 0.25 * 2);

  ASSERT_TRUE(d.parse(kDouble + "{\n RETURN LOOKUP_RATE(\"Prime\", 3) + 1;\n}\n"))
      << ::testing::PrintToString(d.messages());
  answer.number = 4;
  ASSERT_EQ(d.run(), 0) << d.msg();
  ASSERT_EQ(answer.seen.size(), 2u);
  EXPECT_EQ(answer.seen[0].type, CM_DATAVAL_STRING);
  EXPECT_STREQ(answer.seen[0].v.s, "Prime");
  // The literal 3 is written without a decimal point, yet it reaches the handler as a DOUBLE.
  EXPECT_EQ(answer.seen[1].type, CM_DATAVAL_DOUBLE);
  EXPECT_EQ(answer.seen[1].v.d, 3);
  EXPECT_DOUBLE_EQ(d.result(), 4 + 1);
}

TEST(ScriptCallbacks, HandlerContractFailures) {
  struct Case {
    const char *what;
    const char *expr;
    int32_t type;
    const char *text;
    int32_t result;
    const char *message;
  } cases[] = {
      {"not handled, even with a value", "RATE", CM_DATAVAL_DOUBLE, nullptr, -999,
       "User function not handled"},
      {"an INT answer", "LOOKUP_RATE(1)", CM_DATAVAL_INT, nullptr, 0,
       "External function handler did not specify retval_type"},
      {"a symbol's NULL string", "RATE", CM_DATAVAL_STRING, nullptr, 0,
       "External symbol handler returned NULL string"},
      {"a function's NULL string", "LOOKUP_RATE(1)", CM_DATAVAL_STRING, nullptr, 0,
       "External function handler returned NULL string"},
  };
  for (const Case &c : cases) {
    CallerDeal d;
    ASSERT_TRUE(d.parse(kDouble + "{\n RETURN " + c.expr + ";\n}\n")) << c.what;
    // Set after d is constructed, since the constructor would wipe these values.
    answer.type = c.type;
    answer.text = c.text;
    answer.result = c.result;
    // Gives the first two rows a real value, so the run fails on the status -999 or on the INT
    // type, not on an absent answer.
    answer.number = 1;
    EXPECT_NE(d.run(), 0) << c.what;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.what;
  }
}

TEST(ScriptCallbacks, StringAnswersAndScriptVariablesHidingCallerSymbols) {
  CallerDeal d;
  ASSERT_TRUE(d.parse("SCRIPT_TYPE = ASSET_QUERY\nSCRIPT_RETURN_TYPE = STRING\n"
                      "{\n RETURN LOOKUP_RATE(1);\n}\n"));
  answer.type = CM_DATAVAL_STRING;
  answer.text = "Fixed";
  ASSERT_EQ(d.run(), 0) << d.msg();
  ASSERT_EQ(d.h->retval.type, CM_DATAVAL_STRING);
  EXPECT_STREQ(d.h->retval.v.s, "Fixed");

  // A script variable named as a caller symbol hides it: the handler is not asked.
  ASSERT_TRUE(d.parse(kDouble + "{\n VAR DOUBLE RATE = 7;\n RETURN RATE;\n}\n"))
      << ::testing::PrintToString(d.messages());
  // The LOOKUP_RATE call above left last_number at 0; without this reset the check for -1 would
  // fail.
  answer = Answer{};
  ASSERT_EQ(d.run(), 0) << d.msg();
  EXPECT_EQ(answer.last_number, -1);
  EXPECT_DOUBLE_EQ(d.result(), 7);
}

TEST(ScriptCallbacks, DealSymbolsNeedThePoolOfAnAssetQuery) {
  CallerDeal d;
  ASSERT_TRUE(d.parse(kDouble + "{\n VAR DOUBLE X = 2;\n X = X + RATE;\n RETURN X + CURMONTH;\n}\n"))
      << ::testing::PrintToString(d.messages());
  // X becomes 2 + 1 = 3 through the handler, and the run then stops at CURMONTH.
  answer.number = 1;
  EXPECT_NE(d.run(), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Cannot evaluate function because target pool is null."));
  EXPECT_EQ(answer.last_number, 0); // the caller's symbol was reached before the deal's
}

TEST(ScriptCallbacks, ListChecksOfTheParameterRecord) {
  struct Case {
    bool symlist;
    int32_t nsym;
    bool handler;
    const char *message;
  } cases[] = {
      {true, 0, true, "script_symlist is non-NULL, but script_nsymlist == 0"},
      {true, 2, false, "script_symlist is non-NULL, but external symbol handler is not provided"},
      {false, 2, true, "script_symlist is NULL, but script_nsymlist > 0"},
  };
  // Starts from a plain ScriptDeal, so only the three fields under test are set here. The script
  // itself is valid, which leaves the record as the reason for the refusal.
  for (const Case &c : cases) {
    ScriptDeal d;
    d.record->script_symlist = c.symlist ? kSymbols : nullptr;
    d.record->script_nsymlist = c.nsym;
    d.record->script_symhandler = c.handler ? sym_handler : nullptr;
    EXPECT_FALSE(d.parse(kDouble + "{\n RETURN 1;\n}\n"));
    // Must be an ASSERT, because the next line indexes the first message.
    ASSERT_EQ(d.messages().size(), 1u) << c.message;
    EXPECT_THAT(d.messages()[0], HasSubstr(c.message));
  }
}

TEST(ScriptRelease, NestedFunctionsAndFailedParsesReleaseEverything) {
  ScriptDeal d;
  ASSERT_TRUE(d.parse(kDouble + "{\n FUNCTION DOUBLE OUTER(DOUBLE A) {\n"
                                "  FUNCTION DOUBLE INNER(DOUBLE B) {\n   RETURN B + 1;\n  }\n"
                                "  RETURN INNER(A) * 2;\n }\n"
                                " FUNCTION DOUBLE SECOND() {\n  RETURN OUTER(1);\n }\n"
                                " RETURN SECOND();\n}\n"))
      << ::testing::PrintToString(d.messages());
  // first_fcn leads to a nested function and next_fcn to a sibling: OUTER contains INNER and is
  // followed by SECOND. The release therefore has both directions to walk.
  ASSERT_NE(d.h->first_fcn, nullptr);
  EXPECT_NE(d.h->first_fcn->first_fcn, nullptr);
  EXPECT_NE(d.h->first_fcn->next_fcn, nullptr);
  ASSERT_EQ(d.run(), 0) << d.msg();
  // SECOND calls OUTER(1), INNER(1) gives 2, and doubling it gives 4.
  EXPECT_DOUBLE_EQ(d.h->retval.v.d, (1 + 1) * 2);
  // Takes the address of the handle so that it can be cleared, which makes the repeated call below
  // see NULL.
  cm_free_script_handle(&d.deal, &d.h);
  EXPECT_EQ(d.h, nullptr);
  cm_free_script_handle(&d.deal, &d.h); // a NULL handle is fine

  // A parse that fails half-way releases what it built; a second parse frees the old messages.
  EXPECT_FALSE(d.parse(kDouble + "{\n FUNCTION DOUBLE F(DOUBLE A) {\n  RETURN A;\n }\n BAD\n"));
  EXPECT_FALSE(d.parse(kDouble + "{\n BAD;\n}\n"));
  EXPECT_EQ(d.messages().size(), 2u);
}

} // namespace
