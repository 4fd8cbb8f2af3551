// DEFINE MACRO: the kinds and their bodies (one line as read, a formula's value, a block of
// records between matching braces), arguments, INPUT names, UNDEF and the reuse of emptied
// records, REDEFINE, the use of a defined macro by a later record, and the refusals.
#include "parser/define/define_macro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/macros.h"
#include "deal/items/triggers.h"
#include "parser/define/define_fixture.h"

namespace {

// Reporting levels. The tests also use kSerious - 1 and kExtended - 1, which lie just below the
// point where a report starts.
constexpr int32_t kSerious = CMO_ERRCHK_SERIOUS;
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;

struct MacroDeal : DefineDeal {
  explicit MacroDeal(int32_t level = 0) : DefineDeal(level) {}
  cmo_macro *macro(const char *name) { return cm_get_macro_by_name(&deal, name, 0); }
  // Copies the body line by line. An unknown macro and an empty block both give an empty vector,
  // so a test that must tell them apart checks macro() as well.
  std::vector<std::string> lines(const char *name) {
    std::vector<std::string> out;
    if (const cmo_macro *m = macro(name))
      for (int32_t i = 0; i < m->content.nlines; ++i) out.emplace_back(m->content.lines[i]);
    return out;
  }
};

using Lines = std::vector<std::string>;

} // namespace

// Checks the stored form of a body, which depends on the kind: a formula is evaluated once at its
// definition and kept as a rounded whole number, so 2.4 becomes "2" and 1 + 1.6 becomes "3", while
// a dynamic macro keeps its text.
TEST(DefineMacro, KindsAndBodies) {
  struct Case {
    const char *records;
    const char *name;
    int32_t kind;
    int32_t nargs;
    Lines lines;
    // In both block rows this is five minus the number of opening braces: {{{ gives 2 and { gives
    // 4. With the three-brace opener, the lines "}" and "  }} two" have too few braces to close it
    // and stay in the body, leading blanks included.
    int32_t level; // the block's brace level
    const char *reason;
  };
  const Case cases[] = {
      {"DEFINE MACRO #M = Some Text  here\n", "#M", CMO_MACRO_NORMAL, 0, {"Some Text  here"}, 0,
       "the rest of the record as read"},
      {"DEFINE MACRO NORMAL {#M}[2] = {#1}+{#2}\n", "#M", CMO_MACRO_NORMAL, 2, {"{#1}+{#2}"}, 0,
       "a braced name and two arguments"},
      {"DEFINE MACRO FORMULA #F = 2.4\n", "#F", CMO_MACRO_FORMULA, 0, {"2"}, 0,
       "a formula's value without decimals"},
      {"DEFINE MACRO FORMULA STICKY #F = 1 + 1.6\n", "#F", CMO_MACRO_FORMULA, 0, {"3"}, 0,
       "rounded; STICKY keeps the kind"},
      {"DEFINE MACRO FORMULA SLIPPERY #F = #X * 2\n", "#F", CMO_MACRO_DYNAMIC, 0, {"#X * 2"}, 0,
       "SLIPPERY: evaluated at each use, so the text is kept"},
      {"DEFINE MACRO DYNAMIC #F = #X\n", "#F", CMO_MACRO_DYNAMIC, 0, {"#X"}, 0, "the kind word"},
      {"DEFINE MACRO BLOCK #B =\n{{{\nline one\n}\n  }} two\n}}} after\n", "#B", CMO_MACRO_BLOCK, 0,
       {"line one", "}", "  }} two"}, 2, "only the closer of the opener's level ends the body"},
      {"DEFINE MACRO BLOCK #B =\n{\n}\n", "#B", CMO_MACRO_BLOCK, 0, {}, 4, "an empty block"},
  };
  for (const Case &c : cases) {
    MacroDeal d;
    // The text after a block's closer is left to the record's end check, which only EXTENDED
    // makes.
    ASSERT_EQ(d.dispatch(c.records), 0) << c.reason << ": " << d.msg();
    const cmo_macro *m = d.macro(c.name);
    // The checks below dereference m, so a missing macro must end the test here.
    ASSERT_NE(m, nullptr) << c.reason;
    EXPECT_EQ(m->kind, c.kind) << c.reason;
    EXPECT_EQ(m->nargs, c.nargs) << c.reason;
    // Looks the body up by the stored name, which also shows that {#M} is kept as #M, without its
    // braces.
    EXPECT_EQ(d.lines(m->name), c.lines) << c.reason;
    // The other kinds have no brace level; the 0 in their rows is not compared.
    if (c.kind == CMO_MACRO_BLOCK) {
      EXPECT_EQ(m->content.extra, c.level) << c.reason;
    }
  }
}

TEST(DefineMacro, LaterRecordsUseTheMacro) {
  MacroDeal d;
  // The three records go through one dispatch, so a macro is ready for the record right after its
  // definition. Both uses lie inside quoted names, and "X{#TWO}" joins plain text with the
  // formula's value to make X2.
  ASSERT_EQ(d.dispatch("DEFINE MACRO #NAME = T1\n"
                       "DEFINE MACRO FORMULA #TWO = 1 + 1\n"
                       "DEFINE TRIGGER \"{#NAME}\", \"X{#TWO}\"\n"),
            0)
      << d.msg();
  EXPECT_NE(cm_trigname_p(&d.deal, "T1"), nullptr);
  EXPECT_NE(cm_trigname_p(&d.deal, "X2"), nullptr);
}

TEST(DefineMacro, UndefineRedefineAndInputNames) {
  // Run at EXTENDED so that a plain redefinition is reported. UNDEF of the unknown name #NONE
  // passes even at this level.
  MacroDeal d(kExtended);
  ASSERT_EQ(d.dispatch("DEFINE MACRO UNDEF #NONE\n"
                       "DEFINE MACRO #A = 1\n"
                       "DEFINE MACRO #B = 2\n"
                       "DEFINE MACRO UNDEF #A\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.macro("#A"), nullptr) << "an undefined macro is not found";
  cmo_macro *emptied = d.deal.macro_list->next; // newest first: #B, then #A's record
  // A name length of 0 marks the record as free. UNDEF empties the record but leaves it linked in
  // the list.
  EXPECT_EQ(emptied->name_len, 0);
  ASSERT_EQ(d.dispatch("DEFINE MACRO #C = 3\nDEFINE MACRO REDEFINE #B = 4\n"), 0) << d.msg();
  // Compares addresses: #C must sit in the very record that #A left, not in a newly made one.
  EXPECT_EQ(d.macro("#C"), emptied) << "the emptied record serves the next new macro";
  EXPECT_EQ(d.lines("#B"), Lines{"4"}) << "REDEFINE replaces without the report";

  expect_refused(d, [&] { return d.dispatch("DEFINE MACRO #B = 5\n"); },
                 "Macro #B already declared", "a plain redefinition at EXTENDED");
  // One level lower, the same plain redefinition is accepted and the newer body wins.
  MacroDeal below(kExtended - 1);
  ASSERT_EQ(below.dispatch("DEFINE MACRO #B = 1\nDEFINE MACRO #B = 2\n"), 0) << below.msg();
  EXPECT_EQ(below.lines("#B"), Lines{"2"}) << "below EXTENDED it is replaced in place";

  MacroDeal in;
  ASSERT_EQ(in.dispatch("DEFINE MACRO INPUT FULLNAME \"Full Name\" DESCRIPTION \"What it is\" "
                        "#I = 1\n"),
            0)
      << in.msg();
  // Fetched once and read again after the second dispatch below. That works because a redefinition
  // updates the existing record in place.
  const cmo_macro *m = in.macro("#I");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->kind, CMO_MACRO_INPUT);
  EXPECT_STREQ(m->full_name, "Full Name");
  EXPECT_STREQ(m->description, "What it is");
  ASSERT_EQ(in.dispatch("DEFINE MACRO INPUT DESCRIPTION \"Other\" #I = 2\n"), 0) << in.msg();
  EXPECT_STREQ(m->full_name, "Full Name") << "a redefinition without FULLNAME keeps it";
  EXPECT_STREQ(m->description, "Other");
}

// Rows at level 0 are refused whatever the level, while those at kSerious depend on it. In the row
// with the {{ opener, the single } does not match it, so the search for a closer runs to the end
// of the input.
TEST(DefineMacro, Refusals) {
  struct Case {
    const char *records;
    int32_t level;
    const char *message;
    const char *reason;
  };
  const Case cases[] = {
      {"DEFINE MACRO M = 1\n", 0, "MACRO name must start with #", "no #"},
      {"DEFINE MACRO { #M} = 1\n", 0, "MACRO name must start with #", "a blank after {"},
      {"DEFINE MACRO #1A = 1\n", 0, "MACRO name may not start with a numeric char", "a digit"},
      {"DEFINE MACRO #M 1\n", 0, "Expecting: \"=\"", "no ="},
      {"DEFINE MACRO {#M = 1\n", 0, "Expecting: \"}\"", "an unclosed brace"},
      {"DEFINE MACRO BLOCK #B =\n{{\nline\n}\n", 0, "BLOCK macro definition: missing closing }}",
       "the input ends inside the block"},
      {"DEFINE MACRO BLOCK #B = x\n{\n}\n", kSerious,
       "BLOCK macro definition: unexpected info after =", "text after ="},
      {"DEFINE MACRO BLOCK #B =\n{{{{{{\n}}}}}\n", kSerious,
       "BLOCK macro definition: unexpected info after {{{{{",
       "six braces: the five-brace opener and one left over"},
      {"DEFINE MACRO BLOCK #B =\nline\n", 0, "Expecting: \"{\"", "no opener"},
  };
  for (const Case &c : cases) {
    MacroDeal d(c.level);
    expect_refused(d, [&] { return d.dispatch(c.records); }, c.message, c.reason);
  }
  // Below SERIOUS the text after "=" of a block definition passes.
  MacroDeal quiet(kSerious - 1);
  EXPECT_EQ(quiet.dispatch("DEFINE MACRO BLOCK #B = x\n{\nA\n}\n"), 0) << quiet.msg();
  // The stray "x" is dropped: the body holds just the line between the braces.
  EXPECT_EQ(quiet.lines("#B"), Lines{"A"});
}
