// DEFINE HEDGE (names declared ahead, duplicates, left-over text) and DEFINE
// DEAL_DATA_FROM_CHILD (the deal-wide, per-group and AUTO forms and how they exclude each other).
#include "parser/define/define_child_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/group_record.h"
#include "deal/items/hedges.h"
#include "deal/items/lookups.h"
#include "parser/define/define_fixture.h"
#include "parser/define/define_hedge_names.h"
#include "support/taking_trap.h"

namespace {

// A case's expected report holds only at the check level it runs with, so a level changed here or
// in a row changes which messages are due.
constexpr int32_t kExtended = CMO_ERRCHK_EXTENDED;
constexpr int32_t kSerious = CMO_ERRCHK_SERIOUS;

// Follows hg_next from the head of the deal's list, so a comparison with the result tests the
// order of the hedges as well as their names. A deal without hedges gives an empty vector.
std::vector<std::string> hedge_names(const DefineDeal &d) {
  std::vector<std::string> names;
  for (const hedge *h = d.deal.items.records.hedges; h; h = h->hg_next) names.push_back(h->hg_name);
  return names;
}

// The tests read the deal-wide child as that of group 0. A group that is not found gives "(no
// group)" instead of an empty string, so a row expecting "" cannot pass merely because its group
// is missing.
std::string child(DefineDeal &d, int32_t groupno) {
  const group *g = cm_group_at(&d.deal, groupno);
  return g ? g->deal_data_child_name : "(no group)";
}

} // namespace

TEST(HedgeNames, DeclaredInOrder) {
  struct Case {
    const char *records;
    int32_t level;
    std::vector<std::string> names;
    const char *message; // taken by the trap; empty for none
  };
  // A comma, an ampersand and a plus separate names alike. A repeated name adds no second entry:
  // H1, then H2 and H1, leaves H1, H2, with a report at SERIOUS and none at level 0. Left-over
  // text does not undo a name already read, so LEGS 2 still leaves H1, while an unquoted H1
  // declares nothing. The last name, of 28 characters, is kept whole.
  const Case cases[] = {
      {"DEFINE HEDGE \"H1\", \"H2\" & \"H3\" + \"H4\"\n", kSerious, {"H1", "H2", "H3", "H4"}, ""},
      {"DEFINE HEDGE \"H1\"\nDEFINE HEDGE \"H2\", \"H1\"\n", kSerious, {"H1", "H2"},
       "HEDGE defined more than once - H1"},
      {"DEFINE HEDGE \"H1\"\nDEFINE HEDGE \"H1\"\n", 0, {"H1"}, ""},
      {"DEFINE HEDGE \"H1\" LEGS 2\n", kSerious, {"H1"},
       "Unexpected info after define HEDGE statement - LEGS 2"},
      {"DEFINE HEDGE H1\n", kSerious, {}, "HEDGE name with quote expected"},
      {"DEFINE HEDGE \"A_HEDGE_NAME_OF_MORE_THAN_20\"\n", kSerious,
       {"A_HEDGE_NAME_OF_MORE_THAN_20"}, ""},
  };
  for (const Case &k : cases) {
    // Each case needs its own deal, or H1 from one row would count as a duplicate in the next.
    DefineDeal d(k.level);
    TakingTrap trap(&d.deal, true);
    // Zero is expected for the malformed records too: the trap takes the error and the dispatch
    // runs on to the end of the records.
    EXPECT_EQ(d.dispatch(k.records), 0) << k.records << ": " << d.msg();
    EXPECT_EQ(hedge_names(d), k.names) << k.records;
    if (*k.message) {
      EXPECT_TRUE(trap.took(k.message)) << k.records;
    } else {
      // The streamed text is evaluated only when the expectation fails, which is when messages has
      // an element, so messages[0] is never read from an empty vector.
      EXPECT_TRUE(trap.messages.empty()) << k.records << ": " << trap.messages[0];
    }
  }
}

TEST(DealDataFromChild, ModesAndConflicts) {
  struct Case {
    const char *records;
    uint8_t mode;
    std::string child0, child1, child2;
    const char *message; // taken by the trap; empty for none
    const char *reason;
  };
  // Both orders of AUTO and a group give this same text. The xxx belongs to the message itself and
  // is not replaced by the group's name.
  const char *conflict_auto = "DEFINE DEAL_DATA_FROM_CHILD GROUP xxx could not be combined with "
                              "DEFINE DEAL_DATA_FROM_CHILD GROUP AUTO";
  // The later record does not simply win. Within one form the newer name replaces the older.
  // Between AUTO and a named group the group form stays, whichever came first. AUTO after the
  // deal-wide form empties group 0, so KID becomes "". The deal-wide form after a group changes
  // the mode to CMO_DDFC_DEAL, yet K1 stays on group 1 and KID is not stored.
  const Case cases[] = {
      {"DEFINE DEAL_DATA_FROM_CHILD \"KID\"\n", CMO_DDFC_DEAL, "KID", "", "", "", "deal-wide"},
      {"DEFINE DEAL_DATA_FROM_CHILD \"KID\"\nDEFINE DEAL_DATA_FROM_CHILD \"KID2\"\n",
       CMO_DDFC_DEAL, "KID2", "", "",
       "For deal DEFDEAL: Duplicated DEFINE DEAL_DATA_FROM_CHILD \"KID\"", "the new name replaces"},
      {"DEFINE DEAL_DATA_FROM_CHILD GROUP \"G1\" \"K1\"\nDEFINE DEAL_DATA_FROM_CHILD GROUP 2 \"K2\"\n",
       CMO_DDFC_GROUPS, "", "K1", "K2", "", "per group"},
      {"DEFINE DEAL_DATA_FROM_CHILD GROUP \"G1\" \"K1\"\nDEFINE DEAL_DATA_FROM_CHILD GROUP \"G1\" \"K9\"\n",
       CMO_DDFC_GROUPS, "", "K9", "", "Duplicated DEFINE DEAL_DATA_FROM_CHILD for ",
       "a group named twice"},
      {"DEFINE DEAL_DATA_FROM_CHILD GROUP AUTO\nDEFINE DEAL_DATA_FROM_CHILD GROUP 2 \"K2\"\n",
       CMO_DDFC_GROUPS, "", "", "K2", conflict_auto, "a group after AUTO: stored, reported"},
      {"DEFINE DEAL_DATA_FROM_CHILD GROUP 2 \"K2\"\nDEFINE DEAL_DATA_FROM_CHILD GROUP AUTO\n",
       CMO_DDFC_GROUPS, "", "", "K2", conflict_auto, "AUTO after a group: the groups stay"},
      {"DEFINE DEAL_DATA_FROM_CHILD GROUP \"G1\" \"K1\"\nDEFINE DEAL_DATA_FROM_CHILD \"KID\"\n",
       CMO_DDFC_DEAL, "", "K1", "",
       "For deal DEFDEAL: DEFINE DEAL_DATA_FROM_CHILD \"KID\" could not be combined with DEFINE "
       "DEAL_DATA_FROM_CHILD for GROUP",
       "the deal-wide form after a group stores nothing"},
      {"DEFINE DEAL_DATA_FROM_CHILD \"KID\"\nDEFINE DEAL_DATA_FROM_CHILD GROUP AUTO\n",
       CMO_DDFC_AUTO, "", "", "", "DEFINE DEAL_DATA_FROM_CHILD \"KID\" could not be combined",
       "AUTO drops the deal-wide child"},
      {"DEFINE DEAL_DATA_FROM_CHILD GROUP AUTO\nDEFINE DEAL_DATA_FROM_CHILD GROUP AUTO\n",
       CMO_DDFC_AUTO, "", "", "", "", "AUTO again"},
  };
  for (const Case &k : cases) {
    DefineDeal d(kExtended);
    // Group 2 must exist before the records refer to it by number, and the child of group 2 is
    // read in every row.
    d.add_group(2);
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(d.dispatch(k.records), 0) << k.reason << ": " << d.msg();
    EXPECT_EQ(d.deal.define.deal_data_from_child_mode, k.mode) << k.reason;
    EXPECT_EQ(child(d, 0), k.child0) << k.reason;
    EXPECT_EQ(child(d, 1), k.child1) << k.reason;
    EXPECT_EQ(child(d, 2), k.child2) << k.reason;
    if (*k.message) {
      // Unlike the branch below, this expectation can fail with no message taken at all, so the
      // streamed text has to test for an empty vector first.
      EXPECT_TRUE(trap.took(k.message)) << k.reason << ": "
                                        << (trap.messages.empty() ? "" : trap.messages[0]);
    } else {
      EXPECT_TRUE(trap.messages.empty()) << k.reason << ": " << trap.messages[0];
    }
  }
}

// Below the levels of the reports the later definition wins silently as described.
TEST(DealDataFromChild, QuietBelowTheLevels) {
  // No trap is set, so a report raised as an error would make dispatch return nonzero. The zero
  // asserted below is therefore what shows that the conflict went unreported.
  DefineDeal d(CMO_ERRCHK_MODERATE - 1);
  ASSERT_EQ(d.dispatch("DEFINE DEAL_DATA_FROM_CHILD GROUP AUTO\n"
                       "DEFINE DEAL_DATA_FROM_CHILD GROUP \"G1\" \"K1\"\n"),
            0)
      << d.msg();
  // Mode and name end up as in the reported case of a group after AUTO; the level decides only
  // whether the conflict is told.
  EXPECT_EQ(d.deal.define.deal_data_from_child_mode, CMO_DDFC_GROUPS);
  EXPECT_EQ(child(d, 1), "K1");
}
