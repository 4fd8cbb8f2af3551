// Footnotes behind an item: the FOOTNOTE.IDL table with its load rules, named footnotes
// (upper-cased, found in the table), comments (kept as written), the continuation markers, and
// the messages with the list each leaves.
#include "parser/records/footnote_lists.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <string>
#include <utility>
#include <vector>

#include "deal/record/index_env_fixture.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/idl_text.h"
#include "support/message_head.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// The format part of a footnote table: a name column wide enough for FT_DESCRIPTION.
std::string head(const std::vector<std::string> &columns) {
  return idl_text_head("Footnotes", columns, 30, 15);
}

const std::string kRows = "DIRECT|Reported directly|\nCOLLAT|Collateral only|\nDIRECT|Second direct|\n";

struct FootnoteDeal : Cursor {
  IndexEnv full_env{deal, false}; // an environment with its file cache
  TempDir dir;
  explicit FootnoteDeal(const char *text, int32_t level = 0,
                        const std::string &table = head({"FT_NAME", "FT_DESCRIPTION"}) + kRows)
      : Cursor(text, level), dir(next_dir_name().c_str()) {
    if (!table.empty()) dir.put("footnote.idl", table);
    deal.conv.idl_dir = dir.dir.string() + "/";
  }
  ~FootnoteDeal() {
    cmo_free_footnote_list(&deal, list);
  }
  const cmo_footnote_table *table() const { return deal.envp->footnotes; }
  // Each deal its own directory: several are alive at once in a test.
  static std::string next_dir_name() {
    static int n = 0;
    return "ocmo_footnote_tables_" + std::to_string(++n);
  }
  footnote *list = nullptr;
  int run(int32_t mode) {
    return land([&] { list = cm_pars_footnote_list(&deal, "1MO_CPR", mode); });
  }
  // (id or "", text) of each entry.
  std::vector<std::pair<std::string, std::string>> entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    for (const footnote *f = list; f; f = f->footnote_next)
      out.emplace_back(f->footnote_id ? f->footnote_id : "", f->footnote_text ? f->footnote_text : "");
    return out;
  }
};

using entries = std::vector<std::pair<std::string, std::string>>;

TEST(FootnoteList, Reads) {
  struct Case {
    const char *text;
    int32_t mode;
    entries out;
    const char *rest;
  } cases[] = {
      {"DIRECT> 0.5", CMO_FOOTNOTE_NAME, {{"DIRECT", "Reported directly"}}, "0.5"},
      {"direct> 0.5", CMO_FOOTNOTE_NAME, {{"DIRECT", "Reported directly"}}, "0.5"},
      {"DIRECT 0.5", CMO_FOOTNOTE_BARE, {{"DIRECT", "Reported directly"}}, "0.5"},
      {" Mixed Case, kept> <DIRECT> 7", CMO_FOOTNOTE_COMMENT,
       {{"", " Mixed Case, kept"}, {"DIRECT", "Reported directly"}}, "7"},
      {"DIRECT <COMMENT:after a bare name> 7", CMO_FOOTNOTE_BARE,
       {{"DIRECT", "Reported directly"}, {"", "after a bare name"}}, "7"},
      {"COLLAT><DIRECT>", CMO_FOOTNOTE_NAME,
       {{"COLLAT", "Collateral only"}, {"DIRECT", "Reported directly"}}, ""},
  };
  for (const Case &c : cases) {
    FootnoteDeal d(c.text);
    ASSERT_EQ(d.run(c.mode), 0) << c.text << ": " << d.msg();
    EXPECT_EQ(d.entries(), c.out) << c.text;
    EXPECT_EQ(d.rest(), c.rest) << c.text;
    for (const footnote *f = d.list; f; f = f->footnote_next)
      EXPECT_EQ(f->footnote_owns_text, f->footnote_id ? 0 : 1) << c.text;
  }
}

// A name not in the table: at EXTENDED the list read so far goes and the report is raised;
// skipped, footnotes after it start a new list. Below EXTENDED the name is passed over.
TEST(FootnoteList, UnknownName) {
  FootnoteDeal extended("DIRECT><NOPE><COLLAT>", CMO_ERRCHK_EXTENDED);
  {
    TakingTrap trap(&extended.deal, true);
    ASSERT_EQ(extended.run(CMO_FOOTNOTE_NAME), 0) << extended.msg();
    ASSERT_EQ(trap.messages.size(), 1u);
    EXPECT_EQ(message_head(trap.messages[0]), "FOOTNOTE \"NOPE\" not found in FOOTNOTE.IDL");
  }
  EXPECT_EQ(extended.entries(), (entries{{"COLLAT", "Collateral only"}}));
  FootnoteDeal raised("DIRECT><NOPE>", CMO_ERRCHK_EXTENDED);
  EXPECT_NE(raised.run(CMO_FOOTNOTE_NAME), 0);
  EXPECT_EQ(message_head(raised.msg()), "FOOTNOTE \"NOPE\" not found in FOOTNOTE.IDL");
  FootnoteDeal moderate("DIRECT><NOPE>", CMO_ERRCHK_MODERATE);
  ASSERT_EQ(moderate.run(CMO_FOOTNOTE_NAME), 0) << moderate.msg();
  EXPECT_EQ(moderate.entries(), (entries{{"DIRECT", "Reported directly"}}));
}

TEST(FootnoteList, CommentFaults) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message; // "" none
    entries out;
    const char *rest;
  } cases[] = {
      {"runs to the end", CMO_ERRCHK_EXTENDED,
       "For ABS_SUMMARY_INFO or DEALSTAT \"1MO_CPR\"  <COMMENT: has no ending \">\" ", {},
       "runs to the end"},
      {"runs to the end", CMO_ERRCHK_MODERATE, "", {}, "runs to the end"},
      {"a <b> 3", CMO_ERRCHK_EXTENDED,
       "For ABS_SUMMARY_INFO or DEALSTAT \"1MO_CPR\"  <COMMENT: can't have \"<\" ", {{"", "a <b"}},
       "3"},
  };
  for (const Case &c : cases) {
    FootnoteDeal d(c.text, c.level);
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run(CMO_FOOTNOTE_COMMENT), 0) << c.text;
    if (*c.message) {
      ASSERT_EQ(trap.messages.size(), 1u) << c.text;
      EXPECT_EQ(message_head(trap.messages[0]), c.message) << c.text;
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.text;
    }
    EXPECT_EQ(d.entries(), c.out) << c.text;
    EXPECT_EQ(d.rest(), c.rest) << c.text;
  }
  // A missing ">" after a name is the reader's error.
  FootnoteDeal open("DIRECT 3");
  EXPECT_NE(open.run(CMO_FOOTNOTE_NAME), 0);
  EXPECT_NE(open.msg().find("Expecting: \">\""), std::string::npos) << open.msg();
  // A name longer than 100 characters.
  const std::string longname = std::string(101, 'A') + ">";
  FootnoteDeal too_long(longname.c_str());
  EXPECT_NE(too_long.run(CMO_FOOTNOTE_NAME), 0);
  EXPECT_NE(too_long.msg().find("Exceeded maximum allowed word length"), std::string::npos);
}

// The table: every row in order (duplicates kept, the first found); a missing file is looked
// for again on every name (EXTENDED); a missing column leaves an empty table not read again.
TEST(FootnoteTable, Loads) {
  FootnoteDeal d("");
  cm_load_footnote_idl(nullptr, &d.deal, 0);
  ASSERT_NE(d.table(), nullptr);
  ASSERT_EQ(d.table()->n_footnote_idl, 3);
  EXPECT_EQ(d.table()->v_footnote_idl[2].footnote_description, "Second direct");

  FootnoteDeal missing("X><X>", CMO_ERRCHK_EXTENDED, "");
  TakingTrap trap(&missing.deal, true);
  ASSERT_EQ(missing.run(CMO_FOOTNOTE_NAME), 0);
  int files = 0;
  for (const std::string &m : trap.messages) files += m.find("Missing or bad file: \"") == 0;
  EXPECT_EQ(files, 2) << "each name looks for the file again";
  EXPECT_EQ(missing.table(), nullptr);

  FootnoteDeal quiet("X>", CMO_ERRCHK_MODERATE, "");
  ASSERT_EQ(quiet.run(CMO_FOOTNOTE_NAME), 0) << quiet.msg();
  EXPECT_EQ(quiet.list, nullptr);

  FootnoteDeal column("X>", CMO_ERRCHK_SERIOUS, head({"FT_NAME"}) + "X|\n");
  {
    TakingTrap taken(&column.deal, true);
    ASSERT_EQ(column.run(CMO_FOOTNOTE_NAME), 0);
    ASSERT_EQ(taken.messages.size(), 1u);
    EXPECT_EQ(taken.messages[0].find("Missing field \"FT_DESCRIPTION\" in file \""), 0u);
  }
  ASSERT_NE(column.table(), nullptr);
  EXPECT_EQ(column.table()->n_footnote_idl, 0);
}

// A large table: every row is loaded and found.
TEST(FootnoteTable, ThousandRows) {
  std::string rows;
  for (int i = 0; i < 1000; ++i) rows += "N" + std::to_string(i) + "|Text " + std::to_string(i) + "|\n";
  FootnoteDeal d("N999><N0>", 0, head({"FT_NAME", "FT_DESCRIPTION"}) + rows);
  ASSERT_EQ(d.run(CMO_FOOTNOTE_NAME), 0) << d.msg();
  EXPECT_EQ(d.table()->n_footnote_idl, 1000);
  EXPECT_EQ(d.entries(), (entries{{"N999", "Text 999"}, {"N0", "Text 0"}}));
}

} // namespace
