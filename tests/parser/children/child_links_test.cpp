// The links of a deal tree opened through the public interface: every child parsed for a
// reference becomes the reference's child and its parent's child, a child referenced by two
// deals of the tree is parsed once and linked to both, a missing child stops the open with its
// parse error; and the link records themselves (pending children, a reference's pools, the
// parents of a child) as the teardown and the reuse change them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "deal/items/dealref_pending.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"
#include "deal/record/child_links.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/record/teardown.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/child_pool_link.h"
#include "parser/children/child_terms.h"
#include "parser/children/collat_reprocess.h"
#include "parser/children/deal_tree_links.h"
#include "api/foundation/entry_shell.h"
#include "parser/collateral/group_accumulation.h"
#include "support/reremic_parent.h"
#include "support/taking_trap.h"
#include "parser/children/trapped_parent.h"

namespace {


// The child parses still end at seams of other parts (the weighted-average pools of a child's
// tranches, the child checks, the deal-tree stages): a trap installed on the top deal when the
// child-deal driver first reports progress takes them, so that the open reaches its end and the
// tree can be inspected.
std::optional<TakingTrap> g_trap;

int trap_on_progress(OCMO *h, void *, int32_t, int32_t, int32_t top, int32_t, int32_t, int32_t,
                     int32_t, int32_t) {
  if (top && !g_trap && h && h->ocmo_cmop) g_trap.emplace(h->ocmo_cmop);
  return 0;
}

struct TrappedOpen {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = nullptr;
  explicit TrappedOpen(const char *name) {
    s.ocmomisc_parse_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(&trap_on_progress);
    h = ocmo_deal(&s, children_fixture_dirs().c_str(), name, 0, 0, 0, 0, nullptr, nullptr);
  }
  ~TrappedOpen() {
    g_trap.reset();
    ocmo_free(&h);
  }
  cmop deal() const { return h ? h->ocmo_cmop : nullptr; }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
};

cmop only_child(const cmo_dealref *ref) { return ref ? ref->dr_child : nullptr; }

bool holds(const std::vector<cmop> &v, cmop d) { return std::find(v.begin(), v.end(), d) != v.end(); }

TEST(ChildLinks, ParsedChildIsLinkedToItsReferenceAndParent) {
  TrappedOpen o("PARENTD");
  ASSERT_NE(o.deal(), nullptr) << o.error();
  cmop deal = o.deal();
  cmo_dealref *ref = cm_find_dealref(deal, "CHILDD");
  cmop child = only_child(ref);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->parent, deal);
  EXPECT_EQ(child->parents, std::vector<cmop>{deal});
  EXPECT_EQ(deal->children, std::vector<cmop>{child});
  EXPECT_EQ(child->own_dealref, ref);
  EXPECT_EQ(cm_has_pending_child_cmop(deal), 0) << "a linked child is no longer pending";
  EXPECT_EQ(deal->next_in_tree, child);
  EXPECT_TRUE(deal->parents.empty());
}

// TREETOP references CHILDD and MIDDLE; MIDDLE references CHILDD again and reuses the copy
// parsed for TREETOP, which then has two parents (its first one current) and belongs to the
// reference that adopted it.
TEST(ChildLinks, ChildReferencedTwiceInTheTreeIsParsedOnce) {
  TrappedOpen o("TREETOP");
  ASSERT_NE(o.deal(), nullptr) << o.error();
  cmop top = o.deal();
  cmop childd = only_child(cm_find_dealref(top, "CHILDD"));
  cmop middle = only_child(cm_find_dealref(top, "MIDDLE"));
  ASSERT_NE(childd, nullptr);
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(only_child(cm_find_dealref(middle, "CHILDD")), childd);
  int32_t copies = 0;
  for (cmop d = top->next_in_tree; d; d = d->next_in_tree) copies += d->deal_name == "CHILDD";
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(childd->parent, top);
  EXPECT_EQ(childd->parents, (std::vector<cmop>{top, middle}));
  EXPECT_TRUE(holds(middle->children, childd));
  EXPECT_EQ(top->shared_child_seen, 1);
  EXPECT_EQ(childd->own_dealref, cm_find_dealref(middle, "CHILDD")) << "adopted by the reuser";
}

TEST(ChildLinks, MissingChildStopsTheOpenWithItsParseError) {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = ocmo_deal(&s, children_fixture_dirs().c_str(), "LOSTKID", 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(h, nullptr);
  const std::string error = s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "";
  EXPECT_NE(error.find("NOSUCHKID"), std::string::npos) << error;
  ocmo_free(&h);
}

using Parent = TrappedParent;

TEST(ChildLinks, PendingSlotsHoldEachChildOnceAndAtMostTwo) {
  Parent p;
  ASSERT_NE(p.h, nullptr);
  cmo_dealref ref;
  auto a = std::make_unique<cmo>(), b = std::make_unique<cmo>(), c = std::make_unique<cmo>();
  cm_add_dealref_pending_cmop(p.deal(), &ref, a.get());
  cm_add_dealref_pending_cmop(p.deal(), &ref, a.get());
  EXPECT_EQ(ref.n_pending, 1) << "a child already recorded stays";
  cm_add_dealref_pending_cmop(p.deal(), &ref, b.get());
  EXPECT_EQ(ref.n_pending, 2);
  int32_t index = -1;
  cm_remove_dealref_pending_cmop(p.deal(), &ref, a.get());
  EXPECT_EQ(cm_check_dealref_pending_cmop(p.deal(), &ref, &index), 1);
  EXPECT_EQ(index, 1);
  cm_add_dealref_pending_cmop(p.deal(), &ref, c.get());
  EXPECT_EQ(ref.pending[0], c.get()) << "the emptied slot is reused";
  EXPECT_FALSE(p.trap->took("MAX_N_DEALREF_PENDING_CMOPS exceeded"));
  cm_add_dealref_pending_cmop(p.deal(), &ref, a.get());
  EXPECT_TRUE(p.trap->took("MAX_N_DEALREF_PENDING_CMOPS exceeded"));
  cm_remove_dealref_pending_cmop(p.deal(), &ref, b.get());
  cm_remove_dealref_pending_cmop(p.deal(), &ref, c.get());
  EXPECT_EQ(cm_check_dealref_pending_cmop(p.deal(), &ref, nullptr), 0);
}

TEST(ChildLinks, RemovingAReferencePoolClosesTheGap) {
  Parent p;
  ASSERT_NE(p.h, nullptr);
  cmo_dealref ref;
  std::vector<pool> pools(CMO_DEALREF_MAX_POOLS);
  for (int32_t i = 0; i < CMO_DEALREF_MAX_POOLS; ++i) ref.dr_pools[i] = &pools[i];
  cm_remove_pip_from_dealref_parent_pips(p.deal(), &ref, 0);
  EXPECT_EQ(ref.dr_pools[0], &pools[1]);
  EXPECT_EQ(ref.dr_pools[98], &pools[99]);
  EXPECT_EQ(ref.dr_pools[99], nullptr);
  cm_remove_pip_from_dealref_parent_pips(p.deal(), &ref, 97);
  EXPECT_EQ(ref.dr_pools[97], &pools[99]);
  EXPECT_EQ(ref.dr_pools[98], nullptr);
}

// A child of two parents loses one: it stays, the other parent becomes current and the child's
// up-link moves to that parent's pool; losing the last parent hands it to the caller to free.
TEST(ChildLinks, ChildLosingAParentKeepsTheOtherOne) {
  Parent p;
  ASSERT_NE(p.h, nullptr);
  cmop first = p.deal();
  auto second = std::make_unique<cmo>();
  auto child = std::make_unique<cmo>();
  child->matriarch = first;
  pool first_pool{}, second_pool{};
  first_pool.pi_cmop = second_pool.pi_cmop = child.get();
  cmo_dealref *ref1 = cm_addto_dealref(first, "KID", "A", &first_pool, 1);
  second->coll.dealrefs.push_back(std::make_unique<cmo_dealref>());
  cmo_dealref *ref2 = second->coll.dealrefs.back().get();
  ref2->dr_name = "KID";
  ref2->dr_pools[0] = &second_pool;
  ref1->dr_child = ref2->dr_child = child.get();
  cm_add_mommy_cmop(child.get(), first);
  cm_add_mommy_cmop(child.get(), second.get());
  cm_add_child_cmop(first, child.get());
  child->up_pip = &first_pool;
  EXPECT_EQ(cm_unlink_one_child(first, child.get(), 1), 0) << "the second parent remains";
  EXPECT_EQ(child->parent, second.get());
  EXPECT_EQ(child->parents, std::vector<cmop>{second.get()});
  EXPECT_EQ(child->up_pip, &second_pool);
  EXPECT_EQ(ref1->dr_child, nullptr);
  EXPECT_EQ(ref1->dr_pools[0], nullptr) << "the dropped reference's pools are cleared";
  EXPECT_TRUE(first->children.empty());
  EXPECT_EQ(cm_unlink_one_child(second.get(), child.get(), 0), 0) << "orphans kept";
  EXPECT_EQ(child->parent, first) << "an orphan's current parent is its top deal";
  EXPECT_EQ(ref2->dr_pools[0], nullptr);
  cm_add_mommy_cmop(child.get(), second.get());
  EXPECT_EQ(cm_unlink_one_child(second.get(), child.get(), 1), 1) << "the caller frees it";
  second->coll.dealrefs.clear();
}

// The parent REREMD holds tranche A of KIDDEAL on its collateral line and imports the child's
// EXPORT variable #KE as #PI.
struct ImportingReremic : ReremicParent {
  ImportingReremic()
      : ReremicParent("C KIDDEAL FNMA A 300000", "DEFINE IMPORT #PI = #KE(KIDDEAL)\n", kid_text()) {}
  static std::string kid_text() {
    std::string kid = kid_deal::kText;
    kid.insert(kid.find("TRANCHE"), "DEFINE EXPORT #KE = 12\n");
    return kid;
  }
  definevar *import() const {
    return cm_symvar_entry(deal(), cm_symvar_lookup(deal(), "#PI"))->sv_definevar;
  }
};

// A child whose parents are handed to a re-parsed copy: the reference, the collateral line, the
// backing tranche and the IMPORT variable all move to the copy, the parent and the copy are
// linked both ways, and the old child can be freed with nothing of the parent pointing into it
// (the import reads the copy's EXPORT vector afterwards, under the address sanitizer).
TEST(ChildLinks, ParentsAreHandedToAReplacementChild) {
  ImportingReremic o;
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop parent = o.deal();
  cmop kid = o.kid();
  cmo_dealref *ref = parent->coll.dealrefs.front().get();
  pool *line = parent->run.pools;
  ASSERT_EQ(line->pi_cmop, kid);
  ASSERT_EQ(o.import()->dv_import_child, kid);
  cmop copy = cm_reparse_ch__cmop(parent, kid);
  ASSERT_NE(copy, nullptr);
  kid->tranche_vect_requests[3] = 2;
  const cmo_group_parse_totals before = cm_group_parse_totals(parent, line->pi_groupno);
  ASSERT_EQ(before.n_pools, 1);
  cm_remove_transfer_parents_links(kid, copy, 1);
  // The line is filled again from the copy (the same values) and counts once in its group.
  const cmo_group_parse_totals after = cm_group_parse_totals(parent, line->pi_groupno);
  EXPECT_EQ(after.n_pools, 1);
  EXPECT_DOUBLE_EQ(after.balance, before.balance);
  EXPECT_DOUBLE_EQ(after.wac_sum, before.wac_sum);
  EXPECT_DOUBLE_EQ(after.wam_sum, before.wam_sum);
  EXPECT_EQ(ref->dr_child, copy);
  EXPECT_EQ(line->pi_cmop, copy);
  EXPECT_EQ(copy->up_pip, line);
  EXPECT_EQ(copy->backing_count, 1) << "tranche A backs the parent";
  EXPECT_EQ(copy->tranche_vect_requests[3], 2) << "the copy takes the child's larger request";
  EXPECT_EQ(std::count(parent->children.begin(), parent->children.end(), kid), 0);
  EXPECT_EQ(std::count(parent->children.begin(), parent->children.end(), copy), 1);
  EXPECT_EQ(std::count(copy->parents.begin(), copy->parents.end(), parent), 1);
  EXPECT_TRUE(kid->parents.empty());
  const definevar *dv = o.import();
  EXPECT_EQ(dv->dv_import_child, copy);
  cm_free_pi_cmop(parent, kid, 1);
  ASSERT_NE(dv->dv_import_vals, nullptr);
  EXPECT_EQ(dv->dv_import_vals[1], 0.0) << "the copy's vector, not yet written by a run";
}

// A replacement whose terms run longer than the parent's marks the tree instead of refusing:
// the parent's terms stay until the tree's collateral is reprocessed, which carries them up
// (here the replacement's vector length) and clears the mark. A replacement no longer than the
// parent leaves no mark and changes nothing.
TEST(ChildLinks, AReplacementWithLongerTermsIsCarriedUpByTheReprocessing) {
  for (const int32_t more : {0, 120}) {
    SCOPED_TRACE(more);
    ImportingReremic o;
    ASSERT_NE(o.h, nullptr) << o.error();
    cmop parent = o.deal();
    cmop kid = o.kid();
    cmop copy = cm_reparse_ch__cmop(parent, kid);
    ASSERT_NE(copy, nullptr);
    const int32_t len = parent->vect_len;
    ASSERT_EQ(copy->vect_len, len);
    copy->vect_len += more;
    ASSERT_EQ(ocmo_entry(o.h, "OCMO_TEST", [&] { cm_remove_transfer_parents_links(kid, copy, 1); }),
              0)
        << handle_last_error(o.h);
    EXPECT_EQ(parent->child_terms_update_pending, more > 0 ? 1 : 0);
    EXPECT_EQ(parent->vect_len, len) << "not before the reprocessing";
    cm_free_pi_cmop(parent, kid, 1);
    // The copy's level in the tree is set first, as every change of the tree does.
    ASSERT_EQ(ocmo_entry(o.h, "OCMO_TEST", [&] {
      cm_calc_dealtree_sublevels(parent);
      cm_reprocess_collat_info(parent, 0);
    }), 0) << handle_last_error(o.h);
    EXPECT_EQ(parent->child_terms_update_pending, 0);
    EXPECT_EQ(parent->vect_len, len + more);
    EXPECT_EQ(cm_propagate_child_max_collat_terms(parent, copy, 0), 0) << "the parent holds them";
  }
}

// Without the child-deal layer's relink a replacement is refused by name and nothing moves.
TEST(ChildLinks, AReplacementNeedsTheRelink) {
  ImportingReremic o;
  ASSERT_NE(o.h, nullptr) << o.error();
  cmop parent = o.deal();
  cmop kid = o.kid();
  cm_engine_services &table = cm_engine_services_table();
  auto *const saved = table.relink_dealref;
  table.relink_dealref = nullptr;
  cmo stand_in;
  TakingTrap trap(parent);
  cm_remove_transfer_one_parent_links(parent, kid, &stand_in);
  table.relink_dealref = saved;
  EXPECT_TRUE(trap.took("Relinking to a replacement of child deal KIDDEAL is not supported yet"));
  EXPECT_EQ(parent->coll.dealrefs.front()->dr_child, kid);
}

} // namespace

