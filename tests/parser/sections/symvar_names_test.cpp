// The symbol-variable name reader with the system variables behind it, the array-index form of
// definitions, and the IFDEF / IFNDEF question through the record dispatcher.
#include "parser/sections/symvar_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/macros.h"
#include "parser/driver/drive_fixture.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"

namespace {

// A formula deal being parsed from its deal file, with #A (slot 10) and the array #ARR of
// two elements (11, its elements 12 and 13).
struct NameDeal : FrontDeal {
  // The order of creation fixes the slots: #A gets 10, #ARR 11 and its elements 12 and 13. The
  // next variable made by a test therefore lands in 14, the number the tables below expect.
  explicit NameDeal(const char *text = "", int32_t level = 0) : FrontDeal(text, level) {
    cm_addnew_symvar(&deal, "#A", 0.0);
    // The length is what makes #ARR an array. #A is left without one, so an index after it is
    // refused.
    cm_symvar_entry(&deal, cm_addnew_symvar(&deal, "#ARR", 0.0))->sv_array_len = 2;
    cm_addnew_symvar(&deal, "#ARR[1]", 0.0);
    cm_addnew_symvar(&deal, "#ARR[2]", 0.0);
  }
  symvar &entry(int32_t slot) { return *cm_symvar_entry(&deal, slot); }
  // Reads one name under the trap. -2 is the starting value and remains if a report jumps out,
  // which keeps it apart from the reader's own -1 for a name not found. With must set, an unknown
  // name is a report instead of -1.
  int32_t read(int must, int32_t mode) {
    int32_t slot = -2;
    last_jump = land([&] { slot = cm_pars_varname2(&deal, must, mode, 0, 0, 0); });
    return slot;
  }
  // What land returned for the latest read: 0 for a normal return. Tests look at it before they
  // trust the slot.
  int last_jump = 0;
};

TEST(SymvarNames, SystemVariablesAreCreatedWithTheirKindAndValue) {
  struct Case {
    const char *text;
    // The mode decides how a #_ name is treated. A reference creates a variable only if the system
    // knows the name and it is defined: 3.1d1 yields slot 14 with value 1.0, while 3.5 yields -1
    // and creates nothing.
    int32_t mode;
    int32_t slot;        // -1: not created
    uint8_t kind;        // sv_sys_kind of the variable made
    double value;
    uint8_t origin;
    const char *reason;
  } cases[] = {
      {"#_CMOVER_3.1d1)", CMO_VARNAME_REFERENCE, 14, CMO_SYSVAR_STATIC, 1.0, 0,
       "a reference to a defined system variable creates it"},
      {"#_CMOVER_3.5)", CMO_VARNAME_REFERENCE, -1, 0, 0.0, 0, "an undefined one is not created"},
      {"#_PARSING_CDI+1", CMO_VARNAME_REFERENCE, 14, CMO_SYSVAR_DYNAMIC, 1.0, 0,
       "a dynamic one, with its value now"},
      {"#_MAKECDU=1", CMO_VARNAME_DEFINE_RECORD, 14, CMO_SYSVAR_STATIC, 1.0,
       CMO_SYMVAR_ORIGIN_DEFINITION, "a definition of a recognised name (reported at level 1)"},
      {"#_LATEST_CDU_DATE", CMO_VARNAME_DEFINE_PLAIN, 14, CMO_SYSVAR_NONE, 0.0, 0,
       "mode 2 asks no system-variable question: a plain variable of 0.0"},
      {"#_MINE=1", CMO_VARNAME_DEFINE, 14, CMO_SYSVAR_NONE, 0.0, 0,
       "a #_ name of no entry may be defined"},
  };
  for (const Case &c : cases) {
    // A new deal for each case, so the first variable created is again slot 14 and nothing made by
    // an earlier case can be found by look-up.
    NameDeal d(c.text);
    const int32_t slot = d.read(0, c.mode);
    ASSERT_EQ(d.last_jump, 0) << c.text << ": " << d.msg();
    EXPECT_EQ(slot, c.slot) << c.text << ": " << c.reason;
    // There is no entry to inspect for a slot of -1, so the case ends here after confirming that
    // the name was not consumed.
    if (slot < 0) {
      EXPECT_EQ(d.rest(), c.text) << "the cursor stays at the name";
      continue;
    }
    EXPECT_EQ(d.entry(slot).sv_sys_kind, c.kind) << c.text << ": " << c.reason;
    EXPECT_EQ(d.entry(slot).sv_value, c.value) << c.text << ": " << c.reason;
    EXPECT_EQ(d.entry(slot).sv_origin, c.origin) << c.text << ": " << c.reason;
  }
}

TEST(SymvarNames, DynamicSystemVariablesAreAskedAgainAtEveryReference) {
  NameDeal d("#_PARSING_CDU");
  const int32_t slot = d.read(1, CMO_VARNAME_REFERENCE);
  ASSERT_GE(slot, 0) << d.msg();
  EXPECT_EQ(d.entry(slot).sv_value, 0.0) << "read in the deal file";
  // Changes the answer to the question without touching the variable. The same name is then read
  // again, and the value must move from 0.0 to 1.0 in the existing slot, along with the initial
  // value.
  d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  d.set("#_PARSING_CDU");
  EXPECT_EQ(d.read(1, CMO_VARNAME_REFERENCE), slot) << "found by look-up the second time";
  EXPECT_EQ(d.entry(slot).sv_value, 1.0) << "read in an update file";
  EXPECT_EQ(d.entry(slot).sv_init_value, 1.0);

  NameDeal s("#_CMOVER_3.1");
  const int32_t fixed = s.read(1, CMO_VARNAME_REFERENCE);
  // Overwrites the value by hand. If the second reference asked the system again, the 7.0 would be
  // replaced, so its survival shows that a static variable is evaluated once, on creation.
  s.entry(fixed).sv_value = 7.0;
  s.set("#_CMOVER_3.1");
  s.read(1, CMO_VARNAME_REFERENCE);
  EXPECT_EQ(s.entry(fixed).sv_value, 7.0) << "a static one keeps its value";
}

// A report raised while the name is being handled leaves the record as it was: the string end
// put after the name is taken away again on the way out.
TEST(SymvarNames, ReportsInsideTheNameLeaveTheRecordWhole) {
  struct Case {
    const char *text;
    int32_t mode;
    // The level at which the report is raised: the misspelt #CMOVER needs 10, the other cases are
    // reported at 1.
    int32_t level;
    const char *message;
  } cases[] = {
      {"#_FOO+1", CMO_VARNAME_REFERENCE, 1,
       "For deal TESTDEAL variable #_FOO: Variable names started with \"#_\" are reserved"},
      {"#_LATEST_CDU_DATE=3", CMO_VARNAME_DEFINE, 1,
       "Improper use of reserved system variable #_LATEST_CDU_DATE."},
      {"#CMOVER*2", CMO_VARNAME_REFERENCE, 10, "Incorrect syntax for \"#CMOVER xxxx\""},
      {"#_WAVG_MODE2)", CMO_VARNAME_REFERENCE, 1,
       "unknown info \"2\" after system var \"#_WAVG_MODE\""},
  };
  for (const Case &c : cases) {
    NameDeal d(c.text, c.level);
    d.read(1, c.mode);
    EXPECT_NE(d.last_jump, 0) << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << ": " << d.msg();
    // Compares the whole record rather than the rest after the cursor, so a string end left behind
    // after the name would cut the text short and fail here.
    EXPECT_EQ(d.rec(), c.text) << "the character after the name is back";
  }
  NameDeal passed("#_FOO+1", 1);
  // With non-fatal reports passed over, the reserved-name report no longer stops the reader. It
  // goes on to the unknown-name report, which still jumps, so the slot stays at -2.
  passed.skip_non_fatal();
  EXPECT_EQ(passed.read(1, CMO_VARNAME_REFERENCE), -2) << "the unknown name is fatal";
  EXPECT_NE(passed.msg().find("Not a known symbol var name."), std::string::npos)
      << passed.msg();
  EXPECT_EQ(passed.rec(), "#_FOO+1");
}

TEST(SymvarNames, DefinitionsWithAnIndexFormula) {
  struct Case {
    const char *text;
    // The slot of the array itself, not of an element: #ARR[V1+1] gives 11 plus a formula, since
    // the element depends on V1. Cases with an error do not use this field.
    int32_t slot;
    bool indexed;
    // What is left after the name and the closing bracket. The equals sign and the value are for
    // the caller to read.
    const char *rest;
    const char *error;
  } cases[] = {
      {"#ARR[V1+1] = 5", 11, true, " = 5", nullptr},
      {"#A = 5", 10, false, " = 5", nullptr},
      {"#NEW = 5", 14, false, " = 5", nullptr},
      {"#A[1] = 5", 0, false, "", "\"#A\" is not defined as an array"},
      {"#ARR[1 = 5", 0, false, "", "Expecting: \"]\""},
      {"(1)", 0, false, "", "Not a known symbol var name."},
  };
  for (const Case &c : cases) {
    NameDeal d(c.text);
    int32_t slot = -2;
    exprp index = nullptr;
    const int jumped = d.land([&] { cm_pars_varname_with_array_index(&d.deal, &slot, &index); });
    if (c.error) {
      EXPECT_NE(jumped, 0) << c.text;
      EXPECT_NE(d.msg().find(c.error), std::string::npos) << c.text << ": " << d.msg();
      continue;
    }
    ASSERT_EQ(jumped, 0) << c.text << ": " << d.msg();
    EXPECT_EQ(slot, c.slot) << c.text;
    EXPECT_EQ(index != nullptr, c.indexed) << c.text;
    EXPECT_EQ(d.rest(), c.rest) << c.text;
    // The formula handed out belongs to the caller, so the test releases it. For plain names index
    // is null and the call is made all the same.
    free_expr_unlink(index);
  }
  // When the error comes back the formula is released and no index is handed out.
  NameDeal d("#A[V1] = 5");
  // Here the error returns to the caller instead of jumping out, so the results can be examined.
  // The slot was already set to #A when the bracket was refused, but the index must be null so
  // that no caller releases the formula a second time.
  TakingTrap trap(&d.deal);
  int32_t slot = -2;
  exprp index = nullptr;
  cm_pars_varname_with_array_index(&d.deal, &slot, &index);
  EXPECT_TRUE(trap.took("\"#A\" is not defined as an array"));
  EXPECT_EQ(slot, 10);
  EXPECT_EQ(index, nullptr);
}

// IFDEF and IFNDEF through the dispatcher, with the built-in symbol condition.

TEST(SymvarNames, IfdefAsksVariablesMacrosAndSystemVariables) {
  struct Case {
    const char *text;
    // Several texts appear at two levels to pin the threshold: #CMOVER is a report at 10 and
    // merely undefined at 9, and #_FOO is a report at 1 and undefined at 0.
    int32_t level;
    // A false condition drops the records up to the line with the exclamation mark, and GROUP 2
    // after it is read in either case. So GROUP 2 alone means skipped, and both mean that the
    // condition held. It stays empty when a message is expected.
    std::vector<std::string> expected; // GROUP records that apply
    const char *message;                // a report instead
    const char *reason;
  } cases[] = {
      {"IFDEF #_CMOVER_3.4e_p2\nGROUP 1\n!\nGROUP 2\n", 0, {"GROUP 1", "GROUP 2"}, nullptr,
       "the library's own version"},
      {"IFDEF #_CMOVER_3.4f\nGROUP 1\n!\nGROUP 2\n", 0, {"GROUP 2"}, nullptr, "a later one"},
      {"IFNDEF #_CMOVER_3.4f\nGROUP 1\n!\nGROUP 2\n", 0, {"GROUP 1", "GROUP 2"}, nullptr,
       "IFNDEF of a later one"},
      {"IFDEF #CMOVER_3.2F\nGROUP 1\n!\n", 0, {"GROUP 1"}, nullptr, "the old spelling"},
      {"IFDEF #CMOVER\nGROUP 1\n!\nGROUP 2\n", 10, {},
       "Incorrect syntax for \"#CMOVER xxxx\" (need \"_\" connector). Correct notation: "
       "\"#_CMOVER_xxxx\"  ",
       "the misspelt test is reported at level 10"},
      {"IFDEF #CMOVER\nGROUP 1\n!\nGROUP 2\n", 9, {"GROUP 2"}, nullptr,
       "below level 10 it is just undefined"},
      {"IFDEF #_FOO\nGROUP 1\n!\n", 1, {},
       "For deal TESTDEAL variable #_FOO: Variable names started with \"#_\" are reserved for "
       "system variables",
       "a deal file's #_ name of no system variable"},
      {"IFDEF #_FOO\nGROUP 1\n!\nGROUP 2\n", 0, {"GROUP 2"}, nullptr, "level 0: undefined"},
      {"IFDEF #_PREDEFINED\nGROUP 1\n!\n", 1, {"GROUP 1"}, nullptr,
       "a macro of a #_ name (a predefined one) is defined and not reported"},
      {"IFDEF #M\nGROUP 1\n!\n", 0, {"GROUP 1"}, nullptr, "a macro"},
      {"IFDEF #A\nGROUP 1\n!\n", 0, {"GROUP 1"}, nullptr, "a declared variable"},
      {"IFDEF #HID\nGROUP 1\n!\nGROUP 2\n", 0, {"GROUP 2"}, nullptr, "a hidden one is not"},
      {"IFDEF V3\nGROUP 1\n!\n", 0, {"GROUP 1"}, nullptr, "V0 to V9 always are"},
      {"IFDEF PLAIN_NAME\nGROUP 1\n!\nGROUP 2\n", 0, {"GROUP 2"}, nullptr, "an unknown name"},
      {"IFDEF #_MAKECDU\nGROUP 1\n!\nGROUP 2\n", 0, {"GROUP 2"}, nullptr,
       "not made by the parse set-up"},
  };
  for (const Case &c : cases) {
    // Declared before the deal, so it is destroyed after it.
    TestSlots slots;
    ReaderDeal r(c.level);
    slots.attach(r.deal);
    cm_get_macro_by_name(&r.deal, "#M", 1);
    cm_get_macro_by_name(&r.deal, "#_PREDEFINED", 1);
    cm_addnew_symvar(&r.deal, "#A", 0.0);
    // The variable exists in the table but has state 1, which hides it. IFDEF must then answer as
    // if it had not been declared, unlike for #A.
    cm_symvar_entry(&r.deal, cm_addnew_symvar(&r.deal, "#HID", 0.0))->sv_state = 1;
    const int jumped = dispatch_text(r, c.text);
    if (c.message) {
      EXPECT_NE(jumped, 0) << c.reason;
      EXPECT_NE(r.msg().find(c.message), std::string::npos) << c.reason << ": " << r.msg();
      continue;
    }
    ASSERT_EQ(jumped, 0) << c.reason << ": " << r.msg();
    // The comparison is exact, so a record wrongly let through fails just like one wrongly
    // skipped, and the order counts as well.
    EXPECT_EQ(logged_records(), c.expected) << c.reason;
  }
}

// The system-variable example of the deal-language document.
TEST(SymvarNames, TheDocumentedExample) {
  // Five conditions in one text, each block ended by its remark line. The blocks are judged
  // separately, so a skipped one must not affect the next: 1 applies, 2 to 4 are dropped and 5
  // applies again.
  const char *text = "IFDEF #_CMOVER_3.1d1\nGROUP 1\n! applies: 3.1d1 is older than the library\n"
                     "IFDEF #_CMOVER_3.4f\nGROUP 2\n! skipped: 3.4f is later\n"
                     "IFNDEF #_FEATURE_\"TERMLOAN\"\nGROUP 3\n! skipped: the feature exists\n"
                     "IFDEF #_OCMOMISC_ERROR_CHECKING_LEVEL\nGROUP 4\n! skipped: the setting is 0\n"
                     "IFDEF #_PARSING_CDI\nGROUP 5\n! applies: always defined (its value is 1 here)\n";
  TestSlots slots;
  ReaderDeal r;
  slots.attach(r.deal);
  // Value-initialised, so the error checking level is 0 and the fourth condition counts as
  // undefined although the name is known. The settings must be attached before dispatch, which is
  // when the conditions are evaluated.
  OCMOMISC settings{};
  r.deal.ocmomiscp = &settings;
  ASSERT_EQ(dispatch_text(r, text), 0) << r.msg();
  EXPECT_EQ(logged_records(), (std::vector<std::string>{"GROUP 1", "GROUP 5"}));
}

} // namespace
