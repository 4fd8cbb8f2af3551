// Parse messages of scripts: header lines, the kind checks, the statement grammar and the
// declarations, each with its line and near-text; the syntax modes; the all-paths-return rule.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "symbols/scripts/script_fixture.h"

namespace {

using ::testing::ElementsAreArray;

const std::string kQuery = "SCRIPT_TYPE = ASSET_QUERY\n";
const std::string kDouble = kQuery + "SCRIPT_RETURN_TYPE = DOUBLE\n";
const std::string kLoose = kQuery + "SCRIPT_SYNTAX_CHECK = LOOSE\n";

// `kind` goes into the record's script_type as the required kind. `messages` is the complete list
// the parse must leave, in order.
struct Case {
  const char *what;
  std::string text;
  int32_t kind;
  std::vector<std::string> messages;
};

// A failed parse gives no handle but keeps its messages in the record. ElementsAreArray fails on
// an extra, a missing or a reordered message, so a change in how the parser recovers after an
// error shows up here too.
void expect_messages(const Case &c) {
  ScriptDeal d;
  EXPECT_FALSE(d.parse(c.text, c.kind)) << c.what;
  EXPECT_THAT(d.messages(), ElementsAreArray(c.messages)) << c.what;
}

TEST(ScriptParse, HeaderAndKindFailures) {
  const Case cases[] = {
      {"trailing words after a header value", kQuery.substr(0, 25) + " XX\n{\n RETURN 1;\n}\n", 0,
       {"(line 1) Illegal string at end of script header near \"XX\"",
        "(line 2) bad script header near \"{\""}},
      {"PAYRULE cannot be declared", "SCRIPT_TYPE = PAYRULE\n{\n}\n", 0,
       {"(line 1) Unknown script type near \"PAYRULE\"", "(line 2) bad script header near \"{\""}},
      {"unknown header keyword", "SCRIPT_COLOUR = RED\n" + kQuery + "{\n}\n", 0,
       {"(line 1) unknown string in script header near \"SCRIPT_COL...\"",
        "(line 3) bad script header near \"{\""}},
      {"return values twice",
       kQuery + "SCRIPT_RETURN_VALUES = {\"A\"}\nSCRIPT_RETURN_VALUES = {\"B\"}\n{\n}\n", 0,
       {"(line 3) SCRIPT_RETURN_VALUES statement appears more than once in script near "
        "\"= {\"B\"}\"",
        "(line 4) bad script header near \"{\""}},
      {"no script type", "{\n RETURN 1;\n}\n", 0, {"(line 1) SCRIPT_TYPE not specified near \"{\""}},
      {"required kind differs", "SCRIPT_TYPE = PREPAYMENT\n{\n}\n", OCMO_SCRIPT_ASSET_QUERY,
       {"(line 2) script type mismatch near \"{\""}},
      {"body must open with a brace", kQuery + "RETURN 1;\n", 0,
       {"(line 2) unknown string in script header near \"RETURN 1;\"",
        "(line 3) incomplete script: end-of-script reached"}},
      {"text ends inside the body", kQuery + "{\n VAR DOUBLE X;\n X = 1;\n", 0,
       {"(line 5) incomplete script: end-of-script reached"}},
  };
  for (const Case &c : cases) expect_messages(c);
}

TEST(ScriptParse, StatementAndDeclarationMessages) {
  const Case cases[] = {
      {"missing semicolon in FORMAL syntax", kQuery + "{\n VAR DOUBLE X;\n X = 1\n}\n", 0,
       {"(line 4) token \";\" expected"}},
      {"BREAK outside a loop", kQuery + "{\n BREAK;\n}\n", 0,
       {"(line 3) BREAK can only be used within FOR/WHILE loop near \";\""}},
      {"second declaration of a name", kQuery + "{\n VAR DOUBLE X;\n VAR DOUBLE X;\n}\n", 0,
       {"(line 4) multiple declaration of local variable not allowed near \";\""}},
      {"declaration after an empty statement", kQuery + "{\n VAR INT A;;\n VAR INT B;\n}\n", 0,
       {"(line 4) variable must be defined before any executable statement near \"INT B;\""}},
      {"unknown statement, near-text cut after 10 characters",
       kQuery + "{\n FROBNICATE EVERYTHING;\n}\n", 0,
       {"(line 3) unknown statement near \"FROBNICATE...\""}},
      {"near-text of exactly 10 characters is whole", kQuery + "{\n ABCDEFGHIJ\n}\n", 0,
       {"(line 3) unknown statement near \"ABCDEFGHIJ\""}},
      {"stray closing brace where one statement is expected", kQuery + "{\n IF (1) }\n}\n", 0,
       {"(line 3) '}' without matching '{' near \"}\""}},
      {"initial values of the wrong kind",
       kQuery + "{\n VAR STRING S = 1;\n VAR INT N = \"A\";\n}\n", 0,
       {"(line 3) bad initial value - string expected near \";\"",
        "(line 4) bad initial value - number expected near \";\""}},
      {"ELSE and CASE without their statement", kQuery + "{\n ELSE X;\n CASE 1:\n}\n", 0,
       {"(line 3) ELSE statement not attached to an IF statement near \"X;\"",
        "(line 4) CASE statement not attached to a SWITCH statement near \"1:\""}},
      {"assignment to an unknown variable", kQuery + "{\n V11 = 1;\n}\n", 0,
       {"(line 3) unknown statement near \"V11 = 1;\""}},
      {"ASSET_QUERY may not set a #var", kQuery + "{\n #X = 1;\n}\n", 0,
       {"(line 3) ASSET_QUERY script are not allowed to change global #var near \"1;\""}},
      {"bad variable names",
       kQuery + "{\n VAR INT V3;\n VAR INT " + std::string(31, 'A') + ";\n}\n", 0,
       {"(line 3) local variable may not be V0 - V9 near \";\"",
        "(line 4) local variable must be no longer than (30) near \"AAAAAAAAAA...\""}},
      {"text after a function body on its record",
       kQuery + "{\n FUNCTION NONE F() {\n  RETURN;\n } X\n}\n", 0,
       {"(line 5) unexpected info after a statement near \"X\""}},
      {"RETURN value in a NONE function",
       kQuery + "{\n FUNCTION NONE F() {\n  RETURN 1;\n }\n}\n", 0,
       {"(line 4) return value not allowed near \";\""}},
      {"a function cannot call itself",
       kQuery + "{\n FUNCTION DOUBLE F(DOUBLE A) {\n  RETURN F(A);\n }\n}\n", 0,
       {"(line 4) Unknown function F  near \"F(A);\"", "(line 5) token \";\" expected near \"}\""}},
      {"second CASE ELSE", kQuery + "{\n SWITCH (1) {\n CASE ELSE:\n  ;\n CASE ELSE:\n  ;\n }\n}\n",
       0, {"(line 6) a SWITCH statement can have only one CASE ELSE near \":\""}},
      {"CASE label without statements", kQuery + "{\n SWITCH (1) {\n CASE 1:\n CASE 2:\n  ;\n }\n}\n",
       0, {"(line 5) each CASE in SWITCH needs at least one statement near \"CASE 2:\""}},
  };
  for (const Case &c : cases) expect_messages(c);
}

// An IF counts as returning only when both branches return. A SWITCH needs a CASE ELSE and a
// RETURN in every CASE: an empty CASE 1 fails even when the CASE ELSE after it returns.
TEST(ScriptParse, AllPathsMustReturnWhenAResultIsDeclared) {
  struct Returns {
    const char *body;
    bool ok;
  } cases[] = {
      {"IF (1) RETURN 1;\n", false},
      {"IF (1) RETURN 1;\n ELSE RETURN 2;\n", true},
      {"WHILE (0) RETURN 1;\n", true}, // a loop whose body returns counts, run or not
      {"{\n  RETURN 1;\n }\n", true},
      {"SWITCH (1) {\n CASE 1:\n  RETURN 1;\n CASE ELSE:\n  RETURN 2;\n }\n", true},
      {"SWITCH (1) {\n CASE 1:\n  RETURN 1;\n }\n", false},
      {"SWITCH (1) {\n CASE 1:\n  ;\n CASE ELSE:\n  RETURN 2;\n }\n", false},
  };
  for (const Returns &c : cases) {
    ScriptDeal d;
    const bool parsed = d.parse(kDouble + "{\n " + c.body + "}\n");
    EXPECT_EQ(parsed, c.ok) << c.body << ::testing::PrintToString(d.messages());
    // The emptiness test guards back(), which is undefined on an empty vector. The rule's message
    // is expected last.
    if (!c.ok && !d.messages().empty()) {
      EXPECT_THAT(d.messages().back(),
                  ::testing::HasSubstr("all paths of script must contain return statement"));
    }
  }
  ScriptDeal d;
  EXPECT_FALSE(d.parse(kDouble + "{\n FUNCTION DOUBLE F(DOUBLE A) {\n  IF (A) RETURN 1;\n }\n"
                                 " RETURN 0;\n}\n"));
  EXPECT_THAT(d.messages(), ElementsAreArray({std::string(
                                "(line 6) not all paths of function F contain return statement")}));
}

// In LOOSE syntax the end of the line can stand for the semicolon, and an IF condition needs no
// parentheses. WHILE still needs them, and two statements on one line without a semicolon between
// them are refused.
TEST(ScriptParse, LooseSyntaxRelaxesSemicolonsAndIfParentheses) {
  ScriptDeal d;
  EXPECT_TRUE(d.parse(kLoose + "{\n VAR DOUBLE X;\n X = 1\n IF X > 0 X = 2\n}\n"))
      << ::testing::PrintToString(d.messages());
  // parse() frees the handle of the previous parse first, so one deal can serve several texts in
  // turn.
  EXPECT_FALSE(d.parse(kLoose + "{\n VAR DOUBLE X;\n WHILE X X = 0\n}\n"));
  EXPECT_THAT(d.messages(),
              ElementsAreArray({std::string("(line 5) WHILE-condition must start with '(' near "
                                            "\"X X = 0\"")}));
  EXPECT_FALSE(d.parse(kLoose + "{\n VAR DOUBLE X;\n X = 1 X = 2\n}\n"));
  EXPECT_THAT(d.messages(), ElementsAreArray({std::string(
                                "(line 5) unexpected info after a statement near \"X = 2\"")}));
}

TEST(ScriptParse, NamesAndBreakNodes) {
  ScriptDeal d;
  // With no name in the record, the name in the script's header is used; the second half of the
  // test shows the opposite case.
  d.record->script_name[0] = '\0';
  ASSERT_TRUE(d.parse("SCRIPT_NAME = \"MYQUERY\"\n" + kQuery +
                      "{\n VAR INT I;\n WHILE (1) {\n  BREAK;\n }\n}\n"))
      << ::testing::PrintToString(d.messages());
  EXPECT_STREQ(d.h->name, "MYQUERY");
  // BREAK followed by ";" is a BREAK node and then an empty statement.
  const scriptnodep loop = d.h->top_node->child;
  ASSERT_EQ(loop->kind, CM_SNODE_WHILE);
  // The loop's child is the block made by its braces, and that block's child is its first
  // statement.
  const scriptnodep body = loop->child->child;
  ASSERT_EQ(body->kind, CM_SNODE_BREAK);
  EXPECT_EQ(body->next->kind, CM_SNODE_EMPTY);
  // A block's statement list ends with a node of its own, so code that walks `next` meets
  // BLOCK_END after the last statement.
  EXPECT_EQ(body->next->next->kind, CM_SNODE_BLOCK_END);

  // The record's name replaces the header's.
  std::snprintf(d.record->script_name, sizeof d.record->script_name, "%s", "OTHER");
  // The name set above stays in the record, and parse() passes the same record again.
  ASSERT_TRUE(d.parse("SCRIPT_NAME = \"MYQUERY\"\n" + kQuery + "{\n}\n"));
  EXPECT_STREQ(d.h->name, "OTHER");
}

} // namespace

namespace {

// A deal file whose current record is the first header line of a script.
struct DealFileScript : FrontDeal {
  scrhdlp h = nullptr;
  explicit DealFileScript(const std::string &text, int32_t level = 0) : FrontDeal("", level) {
    // load() supplies the file's text and read() makes its first line the current record, which is
    // where cm_pars_cdi_script begins.
    load(text);
    read();
  }
  // This body runs before the FrontDeal base is destroyed, so the deal is still alive when the
  // handle is freed through it.
  ~DealFileScript() { cm_free_script_handle(&deal, &h); }
  int parse(int32_t kind) {
    // When an error jumps out of the call, the assignment does not happen and h stays NULL.
    return land([&] { h = cm_pars_cdi_script(&deal, kind, nullptr); });
  }
};

TEST(DealFileScripts, TheParseEndsWithTheBodyAndLeavesTheRestOfTheFile) {
  // A PREPAYMENT script of a deal file needs no SCRIPT_TYPE and starts in LOOSE syntax.
  DealFileScript d("SCRIPT_NAME = \"PP\"\n{\n VAR DOUBLE X;\n X = 1\n} ! end\nNEXT RECORD\n");
  ASSERT_EQ(d.parse(OCMO_SCRIPT_PREPAYMENT), 0) << d.msg();
  ASSERT_NE(d.h, nullptr);
  EXPECT_STREQ(d.h->name, "PP");
  EXPECT_EQ(d.h->script_type, OCMO_SCRIPT_PREPAYMENT);
  // The two arguments are the pool and the memory block that a run of this kind works on.
  EXPECT_EQ(d.h->args.size(), 2u);
  // The parse has used up the whole "}" line, including the "! end" after the brace, so the next
  // read gives the line after the script.
  ASSERT_EQ(d.read(), 0);
  EXPECT_EQ(d.rec(), "NEXT RECORD");
}

TEST(DealFileScripts, ErrorsBelowTheScriptLevelRaiseTheFirstMessage) {
  DealFileScript d("SCRIPT_NAME = \"PP\"\n{\n FOO;\n BAR;\n}\n");
  EXPECT_NE(d.parse(OCMO_SCRIPT_PREPAYMENT), 0);
  EXPECT_EQ(d.h, nullptr);
  EXPECT_THAT(d.msg(), ::testing::HasSubstr("(line 3) unknown statement near \"FOO;\""));
  EXPECT_THAT(d.msg(), ::testing::Not(::testing::HasSubstr("BAR")));

  // A script in a deal file that stops short is reported as end-of-file, while one parsed from a
  // string says end-of-script.
  DealFileScript end("SCRIPT_NAME = \"PP\"\n{\n VAR DOUBLE X;\n");
  EXPECT_NE(end.parse(OCMO_SCRIPT_PREPAYMENT), 0);
  EXPECT_THAT(end.msg(), ::testing::HasSubstr("incomplete script: end-of-file reached"));
}

} // namespace

namespace {

// At the SCRIPT level every message is reported, each as a non-fatal error.
TEST(DealFileScripts, AtTheScriptLevelEveryMessageIsReported) {
  DealFileScript d("SCRIPT_NAME = \"PP\"\n{\n FOO;\n BAR;\n}\n", CMO_ERRCHK_SCRIPT);
  std::vector<std::string> reported;
  // The trap is a plain function pointer, so the lambda may not capture; the vector reaches it
  // through errtrap_arg. The code test keeps errors of other levels out of the list.
  d.deal.errtrap = [](cmop, void *arg, int32_t code, const char *message, int32_t, int32_t) {
    if (code == CMO_ERRCHK_SCRIPT) static_cast<std::vector<std::string> *>(arg)->push_back(message);
    return 1;
  };
  d.deal.errtrap_arg = &reported;
  // Both statements are bad, yet the call returns normally; the NULL handle is what tells the
  // caller that the parse failed.
  EXPECT_EQ(d.parse(OCMO_SCRIPT_PREPAYMENT), 0) << d.msg();
  // `reported` is declared after `d` and is destroyed first, so the trap is taken out before the
  // deal's destructor could call it with a dead vector.
  d.deal.errtrap = nullptr;
  EXPECT_EQ(d.h, nullptr);
  EXPECT_THAT(reported, ElementsAreArray({std::string("(line 3) unknown statement near \"FOO;\""),
                                          std::string("(line 4) unknown statement near \"BAR;\"")}));
}

} // namespace

namespace {

TEST(ScriptFiles, AScriptIsReadFromTheCallersFile) {
  const TempDir tmp("ocmo_script_files");
  const std::string path = tmp.put("query.scr", kDouble + "{\n RETURN 2 * 21;\n}\n");
  ScriptDeal d;
  // The record holds a bare pointer into `path`, so the string must outlive the parse. parse() of
  // the fixture is not used here because it supplies the script as text.
  d.record->script_filename = const_cast<char *>(path.c_str());
  d.land([&] { d.h = cm_pars_script(&d.deal, d.record, nullptr); });
  ASSERT_NE(d.h, nullptr) << ::testing::PrintToString(d.messages());
  ASSERT_EQ(d.run(), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.h->retval.v.d, 2 * 21);

  const std::string cut = tmp.put("cut.scr", kDouble + "{\n RETURN 1;\n");
  d.record->script_filename = const_cast<char *>(cut.c_str());
  // A separate variable keeps the good handle in d.h, which the destructor frees; assigning to d.h
  // here would lose it.
  scrhdlp none = nullptr;
  d.land([&] { none = cm_pars_script(&d.deal, d.record, nullptr); });
  EXPECT_EQ(none, nullptr);
  EXPECT_THAT(d.messages(),
              ElementsAreArray({std::string("(line 5) incomplete script: end-of-file reached")}));

  const std::string missing = tmp.path("missing.scr");
  d.record->script_filename = const_cast<char *>(missing.c_str());
  d.land([&] { none = cm_pars_script(&d.deal, d.record, nullptr); });
  EXPECT_EQ(none, nullptr);
  EXPECT_THAT(d.messages(), ElementsAreArray({"(line 0) Can't open include file \"" + missing + "\""}));
  // `cut` and `missing` are destroyed before `d`, so the pointer is cleared to keep
  // cm_free_script_record from meeting a dead string.
  d.record->script_filename = nullptr;
}

} // namespace
