// A child's maximum terms carried into its parent, and the test whether a collateral group's
// pools are backed by one child deal or by several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "clock/child_clock.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/child_terms.h"
#include "parser/children/trapped_parent.h"

namespace {

struct TermCase {
  int32_t lead;           // periods by which the child's start runs ahead of the parent's
  int32_t parent_vect, child_vect;
  int32_t parent_orig, child_orig;
  int32_t child_balloon;  // the child's maximum balloon term
  int32_t update;
  int32_t result;
  int32_t vect_after, orig_after, balloon_after;
  const char *why;
};

const TermCase kTermCases[] = {
    {3, 380, 400, 360, 360, 0, 1, 1, 403, 360, 0, "raised to the child's size plus its lead"},
    {3, 1199, 1198, 360, 360, 0, 1, 1, 1200, 360, 0, "capped at 1200"},
    {0, 400, 400, 300, 360, 0, 0, 1, 400, 300, 0, "without update: found, nothing changed"},
    {0, 400, 400, 300, 360, 0, 1, 1, 400, 360, 0, "the original term is not shifted"},
    {2, 400, 100, 360, 360, 120, 1, 1, 400, 360, 122, "a child's balloon term passes, shifted"},
    {2, 400, 100, 360, 360, 0, 1, 0, 400, 360, 0, "a child without balloons passes none"},
};

TEST(ChildTerms, ChildTermsRaiseTheParents) {
  for (const TermCase &c : kTermCases) {
    SCOPED_TRACE(c.why);
    TrappedParent p;
    ASSERT_NE(p.h, nullptr) << p.error();
    cmop deal = p.deal();
    cmop child = cm_get_dealref_cmop(deal, cm_addto_dealref(deal, "CHILDD", "A", nullptr, 1));
    ASSERT_NE(child, nullptr);
    // The terms the case does not set are the parent's longer ones.
    for (int32_t *t : {&deal->store.max_coll_nper, &deal->coll.max_remterm,
                       &deal->store.max_life_per, &deal->coll.max_balloonext_months})
      *t = 100;
    for (int32_t *t : {&child->store.max_coll_nper, &child->coll.max_remterm,
                       &child->store.max_life_per, &child->coll.max_balloonext_months,
                       &child->coll.max_mos_to_balloon})
      *t = 0;
    deal->coll.max_balloon = deal->coll.max_mos_to_balloon = 0;
    child->clock.startper = deal->clock.startper + c.lead;
    deal->vect_len = c.parent_vect;
    child->vect_len = c.child_vect;
    deal->coll.max_origterm = c.parent_orig;
    child->coll.max_origterm = c.child_orig;
    child->coll.max_balloon = c.child_balloon;
    EXPECT_EQ(cm_propagate_child_max_collat_terms(deal, child, c.update), c.result);
    EXPECT_EQ(deal->vect_len, c.vect_after);
    EXPECT_EQ(deal->coll.max_origterm, c.orig_after);
    EXPECT_EQ(deal->coll.max_balloon, c.balloon_after);
  }
}

// A child whose terms grew after its link raises its parent over the walk of the tree, which
// then sizes its vectors again; a second walk finds nothing to raise.
TEST(ChildTerms, TreeWalkRaisesEveryParent) {
  TrappedParent p;
  ASSERT_NE(p.h, nullptr) << p.error();
  cmop deal = p.deal();
  cmop child = cm_get_dealref_cmop(deal, cm_addto_dealref(deal, "CHILDD", "A", nullptr, 1));
  ASSERT_NE(child, nullptr);
  child->clock.startper = deal->clock.startper;
  child->vect_len = deal->vect_len + 40;
  const int32_t want = child->vect_len + std::max(0, cm_child_cdu_advanced_npers(deal, child));
  cmo_update_all_child_max_collat_terms(deal, 1);
  EXPECT_GE(deal->vect_len, std::min(want, 1200));
  EXPECT_EQ(deal->alloc_vect_len, deal->vect_len) << "allocated to the new size";
  EXPECT_EQ(cm_propagate_child_max_collat_terms(deal, child, 0), 0) << "nothing left to raise";
}

TEST(ChildTerms, GroupBackedByOneChildOrSeveral) {
  TrappedParent p;
  ASSERT_NE(p.h, nullptr) << p.error();
  cmop deal = p.deal();
  pool *f1 = deal->run.pools;
  pool *f2 = f1->pi_next;
  cmo_dealref *ref = nullptr;
  EXPECT_EQ(cm_group_has_child_collat(deal, 1, &ref), 0);
  EXPECT_EQ(ref, nullptr);
  cmo_dealref *childd = cm_addto_dealref(deal, "CHILDD", "A", f1, 1);
  EXPECT_EQ(cm_group_has_child_collat(deal, 1, &ref), 1);
  EXPECT_EQ(ref, childd);
  cm_addto_dealref(deal, "OTHERD", "A", f2, 1);
  EXPECT_EQ(cm_group_has_child_collat(deal, 1, &ref), 2);
  EXPECT_EQ(ref, nullptr);
}

} // namespace
