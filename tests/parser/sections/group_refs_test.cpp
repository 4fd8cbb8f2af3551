// Group references: numbers and quoted names, the rule that a named group is reached by name in
// deal files (by number in update files), new groups from new names, the number-as-name check
// of new deals, the referred-to mark, long names, obsolete names, bad input; the optional
// references after GROUP or CLASS and the separators of block lists.
#include "parser/sections/group_refs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/item_model.h"
#include "deal/items/lookups.h"

namespace {

struct RefDeal : ItemModel {
  explicit RefDeal(const char *text, int32_t level = 0) : ItemModel(text, level) {
    add_group(0);
    add_group(1, "G1");
    add_group(2);
  }
  int32_t read(int *jump = nullptr) {
    int32_t n = -2;
    const int j = land([&] { n = cm_pars_group(&deal); });
    if (jump) *jump = j;
    return n;
  }
};

// Accepted references: what they return, and the table afterwards.
TEST(GroupRefs, NumbersAndNames) {
  struct Case {
    const char *record;
    uint8_t file_kind;
    int32_t expect;
    int16_t top_after;
    const char *why;
  } cases[] = {
      {"  2", CMO_PARSE_DEAL_FILE, 2, 2, "an unnamed group by number"},
      {"\"G1\"", CMO_PARSE_DEAL_FILE, 1, 2, "a named group by name"},
      {"1", CMO_PARSE_UPDATE_FILE, 1, 2, "update files may number a named group"},
      {"7", CMO_PARSE_DEAL_FILE, 7, 7, "a new number makes the group"},
      {"\"NEW\"", CMO_PARSE_DEAL_FILE, 3, 3, "a new name takes max_groupno + 1"},
      {"\"2\"", CMO_PARSE_DEAL_FILE, 3, 3, "an old deal: digits make a new group named 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RefDeal d(c.record);
    d.deal.rec_file_kind = c.file_kind;
    int jump = 0;
    EXPECT_EQ(d.read(&jump), c.expect);
    EXPECT_EQ(jump, 0) << d.msg();
    EXPECT_EQ(d.deal.top_groupno, c.top_after);
    EXPECT_TRUE(d.rest().empty());
    ASSERT_NE(d.deal.v_groups[c.expect], nullptr);
    EXPECT_EQ(d.deal.v_groups[c.expect]->gp_referenced & 1, c.file_kind == CMO_PARSE_DEAL_FILE)
        << "only deal-file references mark the group";
  }
}

// A new name gets a number of its own; the same name later returns that number.
TEST(GroupRefs, NewNameOnceThenFound) {
  RefDeal d("\"ABCDEFGHIJKLMNOPQRSTUV\" \"ABCDEFGHIJKLMNOPQRSTUV\"");
  EXPECT_EQ(d.read(), 3);
  EXPECT_STREQ(cm_longname(&d.deal.v_groups[3]->gp_name), "ABCDEFGHIJKLMNOPQRSTUV")
      << "a long name is kept in full";
  EXPECT_EQ(d.read(), 3);
  EXPECT_EQ(d.deal.top_groupno, 3);
}

// Refused references and their messages.
TEST(GroupRefs, Refusals) {
  struct Case {
    const char *record;
    int32_t level;
    int32_t settle_date;
    const char *message;
    const char *why;
  } cases[] = {
      {"1", 0, 0, "Group with name (\"G1\") may not be accessed by group number (1)",
       "a named group by number in a deal file"},
      {"G1", 0, 0, "Group name must be quoted by \"\"\"", "an unquoted name"},
      {"-1", 0, 0, "Group name must be quoted by \"\"\"", "a sign is not a digit"},
      {"256", 0, 0, "Group no 256 exceeds max possible # of GROUPS - 256", "above the limit"},
      {"\"2\"", 10, 20050101,
       "Group with number (2) may not be accessed by quoted group name (\"2\")",
       "a new deal: digits naming group 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RefDeal d(c.record, c.level);
    d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    d.deal.settle_date = c.settle_date;
    int jump = 0;
    d.read(&jump);
    EXPECT_NE(jump, 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// A group named XRS_... (a rate-band group) reached by number says to declare it first.
TEST(GroupRefs, RateBandGroupByNumber) {
  RefDeal d("3");
  d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
  group *g = d.add_group(3, "XRS_1");
  ASSERT_NE(g, nullptr);
  int jump = 0;
  d.read(&jump);
  EXPECT_NE(jump, 0);
  EXPECT_NE(d.msg().find("Group with name (3) must be declared before any PASS_THRU_RATE "
                         "declaration"),
            std::string::npos)
      << d.msg();
}

} // namespace

namespace {

// GROUP or CLASS before a reference, matched as a prefix; without either, group 0 and nothing
// read.
TEST(GroupRefs, MaybeGroup) {
  struct Case {
    const char *record;
    int32_t expect;
    const char *rest;
    const char *why;
  } cases[] = {
      {"GROUP 2 X", 2, " X", "a number after GROUP"},
      {"CLASS \"G1\"", 1, "", "CLASS stands for GROUP"},
      {"  FOO", 0, "FOO", "no keyword: 0, the word stays"},
      {"GROUP\"G1\"", 1, "", "a prefix match needs no blank"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RefDeal d(c.record);
    d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    int32_t n = -2;
    ASSERT_EQ(d.land([&] { n = cm_pars_maybe_group(&d.deal); }), 0) << d.msg();
    EXPECT_EQ(n, c.expect);
    EXPECT_EQ(d.rest(), c.rest);
  }
  RefDeal d("GROUPS");
  EXPECT_NE(d.land([&] { cm_pars_maybe_group(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("Group name must be quoted by \"\"\""), std::string::npos)
      << "GROUP matches GROUPS and leaves S as the reference";
}

// A quoted name that was declared obsolete may not make a new group.
TEST(GroupRefs, ObsoleteNameRefused) {
  RefDeal d("\"OLD\"");
  d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
  d.deal.grp.cmo_obsolete_group_names = {"OLD"};
  int jump = 0;
  EXPECT_EQ(d.read(&jump), -2);
  EXPECT_NE(jump, 0);
  EXPECT_NE(d.msg().find("Group name \"OLD\" is obsolete and can't be used"), std::string::npos)
      << d.msg();
  EXPECT_EQ(d.deal.top_groupno, 2) << "no group was made";
}

// The history records' variant: unknown names are recorded (when asked) and, while the obsolete
// groups are set up, get a group at once.
TEST(GroupRefs, MaybeObsoleteGroup) {
  struct Case {
    const char *record;
    int32_t record_flag;
    uint8_t set_up;
    int32_t expect;
    std::vector<std::string> names_after;
    const char *why;
  } cases[] = {
      {"GROUP \"G1\"", 1, 0, 1, {}, "a name a group bears"},
      {"GROUP 2", 1, 0, 2, {}, "a number"},
      {"X", 1, 0, 0, {}, "no keyword"},
      {"GROUP \"GONE\"", 1, 0, -1, {"GONE"}, "a deal file: recorded, not found"},
      {"GROUP \"GONE\"", 0, 0, -1, {}, "not recorded without the flag"},
      {"CLASS \"GONE\"", 1, 1, 3, {"GONE"}, "an update file: the name gets group 3 at once"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RefDeal d(c.record);
    d.deal.rec_file_kind = c.set_up ? CMO_PARSE_UPDATE_FILE : CMO_PARSE_DEAL_FILE;
    d.deal.grp.cmo_obsolete_groups_set_up = c.set_up;
    int32_t n = -2;
    ASSERT_EQ(d.land([&] { n = cm_pars_maybe_obsolete_group(&d.deal, c.record_flag); }), 0)
        << d.msg();
    EXPECT_EQ(n, c.expect);
    EXPECT_EQ(d.deal.grp.cmo_obsolete_group_names, c.names_after);
    if (n > 2) {
      EXPECT_STREQ(cm_longname(&d.deal.v_groups[n]->gp_name), "GONE");
      EXPECT_EQ(d.deal.v_groups[n]->gp_referenced, 0) << "no used mark on the name path";
    }
  }
}

TEST(GroupRefs, BlockSeparator) {
  struct Case {
    const char *record;
    int32_t expect;
    const char *rest;
  } cases[] = {
      {"  + 2", 1, " 2"}, {", 2", 1, " 2"}, {"&2", 1, "2"},
      {"A", 0, "A"},      {"; 2", 0, "; 2"}, {"/ 2", 0, "/ 2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record);
    RefDeal d(c.record);
    EXPECT_EQ(pars_block_separator(&d.deal), c.expect);
    EXPECT_EQ(d.rest(), c.rest);
  }
}

} // namespace
