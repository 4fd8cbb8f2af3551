// The script lister: parsed scripts written back to a file, one statement a line with bodies
// indented by 4 (IF/WHILE heads, merged CASE labels, FOR parts, RETURN NULL, declarations and
// function headers, SERIES and PREPAY statements), and the one-statement mode of a stepping
// script.
#include "symbols/scripts/script_lister.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "symbols/scripts/script_fixture.h"

namespace {

using ::testing::HasSubstr;

// The listing of the parsed script as the file holds it.
std::string listing(ScriptDeal &d) {
  // All cases share this path; each call writes the listing, reads it back and removes the file,
  // so no text carries over into the next case.
  const std::string path = ::testing::TempDir() + "script_listing.txt";
  EXPECT_EQ(d.land([&] { cm_script_list(&d.deal, d.h, path.c_str()); }), 0) << d.msg();
  // Binary mode keeps the line ends as the lister wrote them, so the comparison covers every byte.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

// Each case compares the whole listing, not a fragment. The header lines of the script do not come
// back, keywords come back in lower case and a space goes before each semicolon: " VAR DOUBLE X =
// 2;" is listed as "var DOUBLE X = 2 ;". SERIES values lose digits after the twelfth, so
// 0.123456789012345 is listed as 0.123456789012.
TEST(ScriptLister, StatementsComeBackIndented) {
  struct Case {
    const char *what;
    std::string script;
    std::string expected;
  } cases[] = {
      {"declarations, IF with a parenthesised condition, else, RETURN",
       query("DOUBLE", "{\n VAR DOUBLE X = 2;\n VAR STATIC INT N = 1;\n IF (X>1) RETURN X;\n"
                       " ELSE RETURN 0;\n}\n"),
       "{\n"
       "var DOUBLE X = 2 ;\n"
       "var static INT N = 1 ;\n"
       "if (X>1)\n"
       "    return X ;\n"
       "else\n"
       "    return 0 ;\n"
       "}\n"},
      {"SWITCH with CASE labels sharing their statements",
       query("DOUBLE", "{\n VAR DOUBLE X;\n SWITCH (X) {\n CASE 1: 2: 3:\n  RETURN 5;\n"
                       " CASE ELSE:\n  RETURN 6;\n }\n}\n"),
       "{\n"
       "var DOUBLE X ;\n"
       "switch (X)\n"
       "    {\n"
       "case 1 : 2 : 3 :\n"
       "    return 5 ;\n"
       "else\n"
       "    return 6 ;\n"
       "    }\n"
       "}\n"},
      {"FOR parts, WHILE, BREAK and RETURN NULL",
       query("NONE", "{\n VAR DOUBLE I;\n FOR (I = 1; I<3; I = I+1) I = I;\n"
                     " WHILE (1) BREAK;\n RETURN;\n}\n"),
       "{\n"
       "var DOUBLE I ;\n"
       "for ( I = 1 ; I<3 ; I = I+1 )\n"
       "    I = I ;\n"
       "while (1)\n"
       "    break ;\n"
       ";\n" // the ";" after BREAK is an empty statement of its own
       "return NULL ;\n"
       "}\n"},
      {"a function's header and body",
       query("DOUBLE", "{\n FUNCTION DOUBLE F(DOUBLE X, INT N) {\n  RETURN X*N;\n }\n"
                       " RETURN F(2,3);\n}\n"),
       "{\n"
       "function DOUBLE F ( DOUBLE X, INT N )\n"
       "    {\n"
       "    return X*N ;\n"
       "    }\n"
       "return F(2,3) ;\n"
       "}\n"},
      {"PREPAY statements under their keywords, a SERIES one value a line",
       "SCRIPT_TYPE = PREPAYMENT\n{\n CPR = 6;\n CDR = SERIES 1.5 2 0.123456789012345;\n}\n",
       "{\n"
       "CPR = 6 ;\n"
       "CDR = SERIES\n"
       "    1.5\n"
       "    2\n"
       "    0.123456789012\n"
       "    XEND ;\n"
       "}\n"},
  };
  for (const Case &c : cases) {
    // ASSERT_TRUE ends the test on a failed parse, because listing() needs a handle.
    ScriptDeal d;
    ASSERT_TRUE(d.parse(c.script)) << c.what << ": " << ::testing::PrintToString(d.messages());
    EXPECT_EQ(listing(d), c.expected) << c.what;
  }
}

TEST(ScriptLister, OneStatementModeShowsOnlyTheHead) {
  ScriptDeal d;
  ASSERT_TRUE(d.parse(query("NONE", "{\n WHILE (0) BREAK;\n}\n")))
      << ::testing::PrintToString(d.messages());
  // The mode is a field of the handle, so it is set after the parse and before the nodes are
  // listed.
  d.h->dbg_mode = 1;
  scriptnodep block = d.h->top_node;
  ASSERT_EQ(block->kind, CM_SNODE_BLOCK);
  // The block's child is the first statement inside its braces.
  scriptnodep loop = block->child;
  ASSERT_EQ(loop->kind, CM_SNODE_WHILE);
  const std::string path = ::testing::TempDir() + "script_one_statement.txt";
  FILE *f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // Neither start value is an expected result, so a call that never happened cannot pass for one
  // that returned 1 or 0.
  int loop_result = -1, block_result = -1;
  EXPECT_EQ(d.land([&] {
    // The last argument is the indent: 8 puts eight spaces before each listed head.
    loop_result = cm_script_list_node(&d.deal, d.h, f, loop, 8);
    block_result = cm_script_list_node(&d.deal, d.h, f, block, 8);
  }),
            0)
      << d.msg();
  // Closing flushes the buffered text; without it the read below could find an empty file.
  std::fclose(f);
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  // The WHILE gives its head without the BREAK in its body, and the block gives its opening brace
  // alone.
  EXPECT_EQ(text.str(), "        while (0)\n        {\n");
  EXPECT_EQ(loop_result, 1);
  EXPECT_EQ(block_result, 0);
  // Without a file the statement goes to the deal debugger's output.
  EXPECT_NE(d.land([&] { cm_script_list_node(&d.deal, d.h, nullptr, loop, 0); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("cmo_dbg_io is not supported yet"));
}

} // namespace
