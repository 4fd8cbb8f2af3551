// The note associations of a fully associated note group, through the opening of the fixture
// deals: PNOTEDEAL (one loan split into notes "NA" and "NB" backing tranches A and B) opens with
// both tranches in its note group's list; PNOTEBAD (a note backing no tranche) stops at them with
// its message. PNOTEMAIN and PNOTEMAINNO declare the group PNOTE_MAIN and answer
// USE_PNOTE_MAIN_AS_COLLAT yes and no. Then the main notes taking their loans' places in a parsed
// collateral list, whose teardown releases every loan and note once.
#include "parser/derivation/pnote_associations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_lists.h"
#include "parser/collateral/collat_fixture.h"
#include "support/taking_trap.h"

namespace {

// The names of the pools of a list linked by pi_next, in order.
std::string names_of(const pool *first) {
  std::string out;
  for (const pool *p = first; p; p = p->pi_next)
    out += (out.empty() ? "" : " ") + std::string(p->pi_pnum);
  return out;
}

TEST(PnoteAssociations, TheOpeningGetsPastWellAssociatedNotesOnly) {
  struct Case {
    const char *deal;
    const char *message; // NULL: the deal opens
    const char *pools;   // the collateral list once open
    const char *set_aside;
  };
  const Case cases[] = {
      {"PNOTEDEAL", nullptr, "L1 L2", ""},
      {"PNOTEBAD",
       "fully associated PNOTE group \"GROUP 3\" contains a pnote N2(NB) that is not associated",
       nullptr, nullptr},
      // The PNOTE_MAIN group's notes take their loan's place in the collateral list.
      {"PNOTEMAIN", nullptr, "N1 N2 L2", "L1"},
      {"PNOTEMAINNO", nullptr, "L1 L2", ""},
  };
  OpenSlots slots;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.deal);
    OCMOMISC s = quiet_settings();
    OCMO *h = open_fixture(&s, c.deal);
    const std::string got = s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
    if (c.message) {
      EXPECT_EQ(h, nullptr);
      EXPECT_NE(got.find(c.message), std::string::npos) << got;
    } else {
      ASSERT_NE(h, nullptr) << got;
      cmop deal = h->ocmo_cmop;
      const group *notes = cm_group_at(deal, 3);
      ASSERT_NE(notes, nullptr);
      ASSERT_EQ(notes->gp_pnote_assoc_mode, 2) << "both tranches, each with its note";
      EXPECT_EQ(notes->gp_pnote_assoc[0]->t_trno, 1) << "A";
      EXPECT_EQ(notes->gp_pnote_assoc[1]->t_trno, 2) << "B";
      EXPECT_EQ(notes->gp_pnote_assoc[0]->t_pnote_group, 4) << "the group's number plus 1";
      EXPECT_EQ(names_of(deal->run.pools), c.pools);
      EXPECT_EQ(names_of(deal->coll.setaside_pools), c.set_aside);
    }
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
}

// Note-group names set on a group of the deal for a test's length (the group teardown would
// release them as the deal's own).
struct GroupNames {
  group *g;
  std::vector<char *> names;
  GroupNames(group *grp, uint8_t kind, const std::vector<const char *> &tags) : g(grp) {
    for (const char *t : tags) names.push_back(const_cast<char *>(t));
    g->gp_kind = kind;
    g->gp_pnote_names = names.data();
    g->gp_npnote_names = static_cast<int32_t>(names.size());
  }
  ~GroupNames() {
    g->gp_pnote_names = nullptr;
    g->gp_npnote_names = 0;
  }
  GroupNames(const GroupNames &) = delete;
  GroupNames &operator=(const GroupNames &) = delete;
};

// Loan L1 split into notes NA (pool N1) and NB (pool N2), loan L2 with note NC (pool N3), loan L3
// without notes. Group 3 names the tags; group 2, when given, is a second note group numbered
// lower. The deal's teardown (under the sanitizers) then releases each loan and each note once.
TEST(PnoteAssociations, MainNotesTakeTheirLoansPlaces) {
  struct Case {
    uint8_t kind3;
    std::vector<const char *> tags3;
    std::vector<const char *> tags2; // a PNOTE_MAIN group 2 when not empty
    const char *pools;
    const char *set_aside; // the latest first
    const char *used;      // the notes marked used as collateral
    const char *why;
  };
  const Case cases[] = {
      {CMO_GROUP_PNOTE_MAIN, {"NA", "NB", "NC"}, {}, "N1 N2 N3 L3", "L2 L1", "NA NB NC",
       "each loan gives its place to its notes"},
      {CMO_GROUP_PNOTE_MAIN, {"NB", "NA"}, {}, "N2 N1 L2 L3", "L1", "NA NB",
       "the notes follow the group's tag order; L2's note is not named"},
      {CMO_GROUP_PNOTE_MAIN, {"NA", "NB", "NA"}, {}, "N1 N2 L2 L3", "L1", "NA NB",
       "a tag named twice links its note once, so the list stays a list"},
      {CMO_GROUP_PNOTE_MAIN, {"NX"}, {}, "L1 L2 L3", "", "", "no note has the tag"},
      {CMO_GROUP_PNOTE, {"NA", "NB"}, {}, "L1 L2 L3", "", "", "a PNOTE group is no main group"},
      {CMO_GROUP_PNOTE_MAIN, {"NA"}, {"NB"}, "N2 L2 L3", "L1", "NB",
       "the lowest-numbered main group decides"},
  };
  const std::string line = " FNMA 00 6.5 1 1000 0.25 0.25 300 290\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    CollatDeal d;
    ASSERT_EQ(d.parse("COLLATERAL\nGNMA 20200101 1 0\nM L1" + line + "PNOTE \"NA\" N1" + line +
                      "PNOTE \"NB\" N2" + line + "M L2" + line + "PNOTE \"NC\" N3" + line +
                      "M L3" + line),
              0)
        << d.msg();
    d.deal.run.n_pools = 3;
    std::vector<cmo_pnote *> notes;
    for (const pool *p = d.deal.run.pools; p; p = p->pi_next)
      for (cmo_pnote *n = p->pi_loanattrp ? p->pi_loanattrp->la_pnote_list : nullptr; n;
           n = n->next)
        notes.push_back(n);
    ASSERT_EQ(notes.size(), 3u);
    GroupNames g3(cm_setup_group(&d.deal, 3), c.kind3, c.tags3);
    const uint8_t kind2 = c.tags2.empty() ? CMO_GROUP_PNOTE : CMO_GROUP_PNOTE_MAIN;
    GroupNames g2(cm_setup_group(&d.deal, 2), kind2, c.tags2);
    cm_use_pnote_main_as_collat(&d.deal);
    EXPECT_EQ(names_of(d.deal.run.pools), c.pools);
    EXPECT_EQ(names_of(d.deal.coll.setaside_pools), c.set_aside);
    std::string used;
    for (const cmo_pnote *n : notes)
      if (n->used_as_collat) used += (used.empty() ? "" : " ") + std::string(n->tag);
    EXPECT_EQ(used, c.used);
    int32_t count = 0;
    for (const pool *p = d.deal.run.pools; p; p = p->pi_next) ++count;
    EXPECT_EQ(d.deal.run.n_pools, count) << "the pool count follows the list";
    cm_free_collat_pools(&d.deal);
    EXPECT_EQ(d.deal.run.pools, nullptr);
    EXPECT_EQ(d.deal.coll.setaside_pools, nullptr);
  }
}

// A pool list that loops back on itself (L3 linked to L1 again, as a faulty splice could leave
// it) stops the replacement with its error before any pool is moved: walking such a list never
// ends, and its teardown would free pools twice. A main note already in the list (N1 after L3)
// is no loop: it is not linked a second time.
TEST(PnoteAssociations, APoolListThatLoopsBackStopsTheReplacement) {
  const std::string line = " FNMA 00 6.5 1 1000 0.25 0.25 300 290\n";
  struct Case {
    bool loop;
    const char *pools;
    const char *why;
  };
  const Case cases[] = {
      {true, "L1 L2 L3", "the error is taken and the list is left alone"},
      {false, "N2 L2 L3 N1", "without the loop NA's pool stays where it is; NB takes L1's place"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    CollatDeal d;
    ASSERT_EQ(d.parse("COLLATERAL\nGNMA 20200101 1 0\nM L1" + line + "PNOTE \"NA\" N1" + line +
                      "PNOTE \"NB\" N2" + line + "M L2" + line + "M L3" + line),
              0)
        << d.msg();
    pool *l1 = d.deal.run.pools;
    pool *l3 = l1->pi_next->pi_next;
    ASSERT_STREQ(l3->pi_pnum, "L3");
    pool *n1 = l1->pi_loanattrp->la_pnote_list->pip;
    ASSERT_STREQ(n1->pi_pnum, "N1");
    d.deal.run.n_pools = 3;
    if (c.loop) {
      l3->pi_next = l1;
    } else {
      l3->pi_next = n1;
      d.deal.run.n_pools = 4;
    }
    GroupNames g3(cm_setup_group(&d.deal, 3), CMO_GROUP_PNOTE_MAIN, {"NA", "NB"});
    {
      TakingTrap trap(&d.deal);
      cm_use_pnote_main_as_collat(&d.deal);
      EXPECT_EQ(trap.took("links pool L1 twice"), c.loop);
    }
    if (c.loop) l3->pi_next = nullptr; // the test's own loop, undone for the teardown
    EXPECT_EQ(names_of(d.deal.run.pools), c.pools);
    if (!c.loop) {
      // N1 is linked in the list by hand: it leaves with the list, not with L1's notes.
      EXPECT_EQ(names_of(d.deal.coll.setaside_pools), "L1");
      l3->pi_next = nullptr;
      d.deal.run.n_pools -= 1;
    }
    cm_free_collat_pools(&d.deal);
  }
}

// A deal whose pool list was replaced links its note-backed tranches to the notes of the list it
// holds now: a tranche still pointing at a note of the former list (here one that is gone) is
// linked to its note again, and the group's list holds again.
TEST(PnoteAssociations, ReplacedPoolsAreRelinkedToTheirNotes) {
  OpenSlots slots;
  OCMOMISC s = quiet_settings();
  OCMO *h = open_fixture(&s, "PNOTEDEAL");
  ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  cmop deal = h->ocmo_cmop;
  group *notes = cm_group_at(deal, 3);
  ASSERT_NE(notes, nullptr);
  tranche *a = notes->gp_pnote_assoc[0];
  tranche *b = notes->gp_pnote_assoc[1];
  cmo_pnote *na = a->t_pnote, *nb = b->t_pnote;
  ASSERT_NE(na, nullptr);
  ASSERT_NE(nb, nullptr);
  cmo_pnote former{};
  a->t_pnote = &former; // a note of a list that the deal no longer holds
  cm_relink_group_pnote_assoc(deal);
  EXPECT_EQ(a->t_pnote, na);
  EXPECT_EQ(b->t_pnote, nb);
  EXPECT_EQ(notes->gp_pnote_assoc_mode, 2) << "both tranches found their notes";
  EXPECT_EQ(deal->grp.cmo_has_fully_associated, 1) << "a list holds again";
  ocmo_free(&h);
  ocmo_settings_clear_error_area(&s);
}

} // namespace
