// GROUP and GROUP_MISCINFO records through the dispatcher: properties, constituent lists with
// their reverse links, the used mark of a declaring record, the number-or-name rule, and the
// refusals (trailing text, a second list, a group in its own list, keywords not held yet).
#include "parser/tranches/group_declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/lookups.h"
#include "parser/tranches/tranche_fixture.h"

namespace {

std::vector<int16_t> numbers(const int16_t *v, int16_t n) {
  return v ? std::vector<int16_t>(v, v + n) : std::vector<int16_t>{};
}

// The fixture deal of the deal-language document's GROUP section.
constexpr const char kGroups[] =
    "GROUP \"FIXED\" GROUND\n"
    "GROUP \"ARM\" GROUND NO_COLLAT_PREFIX\n"
    "GROUP \"ALL\" SYNTHETIC = \"FIXED\" \"ARM\"\n"
    "GROUP_MISCINFO \"FIXED\" SYNTHETIC\n";

TEST(GroupDeclarations, FixtureDeal) {
  TrancheDeal d;
  d.add_group(0);
  ASSERT_EQ(d.dispatch(kGroups), 0) << d.msg();
  // Names are numbered in order of first mention after group 0.
  ASSERT_EQ(d.deal.top_groupno, 3);
  group *fixed = d.deal.v_groups[1], *arm = d.deal.v_groups[2], *all = d.deal.v_groups[3];
  EXPECT_STREQ(cm_longname(&fixed->gp_name), "FIXED");
  EXPECT_STREQ(cm_longname(&arm->gp_name), "ARM");
  EXPECT_STREQ(cm_longname(&all->gp_name), "ALL");
  EXPECT_EQ(fixed->gp_skip, 2) << "GROUND";
  EXPECT_EQ(arm->gp_skip, 2);
  EXPECT_EQ(all->gp_skip, 0);
  EXPECT_EQ(arm->gp_no_collat_prefix, 1);
  EXPECT_EQ(fixed->gp_no_collat_prefix, 0);
  EXPECT_EQ(all->gp_synthetic, 1);
  EXPECT_EQ(fixed->gp_synthetic, 1) << "GROUP_MISCINFO adds to the group";
  EXPECT_EQ(numbers(all->gp_vsubgroups, all->gp_nsubgroups), (std::vector<int16_t>{1, 2}));
  for (group *sub : {fixed, arm})
    EXPECT_EQ(numbers(sub->gp_vparents, sub->gp_nparents), (std::vector<int16_t>{3}));
  EXPECT_EQ(fixed->gp_nsubsetgroups, 0);
  // The declarations made FIXED and ARM, so the list of ALL is what marks them referred to.
  EXPECT_EQ(all->gp_referenced, 0) << "a declaring record that made the group";
  EXPECT_EQ(fixed->gp_referenced & 1, 1);
}

// Records that fail, each with its message.
TEST(GroupDeclarations, Refusals) {
  struct Case {
    const char *text;
    const char *message;
    const char *why;
  } cases[] = {
      {"GROUP \"G1\"\nGROUP 1 GROUND\n",
       "Group with name (\"G1\") may not be accessed by group number (1)",
       "a named group by number in a deal file"},
      {"GROUP \"A\" GROUND EXTRA\n",
       "Unrecognized characters - EXTRA - we are not expecting any other keywords",
       "a word after the properties"},
      {"GROUP \"A\" = 0\nGROUP \"A\" = 0\n", "Invalid redefinition of group dependent",
       "a second constituent list"},
      {"GROUP \"A\" = \"A\"\n", "Group A cannot be a subgroup of itself", "its own constituent"},
      {"GROUP \"A\" = G\n", "Group name must be quoted by \"\"\"", "an unquoted constituent"},
      {"GROUP \"A\" ROOT = 0\n", "GROUP keyword ROOT is not supported yet", "ROOT"},
      {"GROUP \"A\" SUBSET COLL_WAC > 5\n", "GROUP keyword SUBSET is not supported yet",
       "SUBSET"},
      {"GROUP_MISCINFO \"A\" FULLNAME \"Fixed\"\n",
       "GROUP keyword FULLNAME is not supported yet", "FULLNAME"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TrancheDeal d;
    d.add_group(0);
    EXPECT_NE(d.dispatch(c.text), 0);
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
  }
}

// At error-check level 12 two groups made of the same groups fail, in any order; group 0 is
// never reported, and below level 12 the check is not made.
TEST(GroupDeclarations, SameConstituents) {
  constexpr const char kTwoThree[] = "GROUP 2\nGROUP 3\nGROUP 4 = 2 3\n";
  struct Case {
    const char *last;
    int32_t level;
    bool fails;
    const char *why;
  } cases[] = {
      {"GROUP 5 = 3 2\n", 12, true, "the same groups in another order"},
      {"GROUP 5 = 3 2\n", 10, false, "checked from level 12 only"},
      {"GROUP 5 = 3 1\n", 12, false, "other groups"},
      {"GROUP 0 = 3 2\n", 12, false, "group 0 is never reported"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    TrancheDeal d(c.level);
    d.add_group(0);
    d.add_group(1);
    const int jump = d.dispatch(std::string(kTwoThree) + c.last);
    EXPECT_EQ(jump != 0, c.fails) << d.msg();
    if (c.fails) {
      EXPECT_NE(d.msg().find("Group #5 () and #4 () are made up of the same constituent "
                             "subgroups.  Please remove one of them."),
                std::string::npos)
          << d.msg();
    }
  }
}

// UNIQUE ends the keywords: a property after it is text the record does not expect.
TEST(GroupDeclarations, UniqueEndsTheKeywords) {
  TrancheDeal d;
  d.add_group(0);
  EXPECT_NE(d.dispatch("GROUP \"A\" UNIQUE GROUND\n"), 0);
  EXPECT_NE(d.msg().find("Unrecognized characters - GROUND"), std::string::npos) << d.msg();
  ASSERT_NE(d.deal.v_groups[1], nullptr);
  EXPECT_EQ(d.deal.v_groups[1]->gp_skip, 0);
}

} // namespace
