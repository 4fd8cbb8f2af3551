// Subset-group membership of pools: the list operations (adding, updating, removing, clearing)
// and the walk of the group tree that decides membership by formula, band fraction and kind.
#include "parser/derivation/subset_membership.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/runstate/groups.h"
#include "parser/collateral/group_accumulation.h"
#include "parser/front/expr_prepare.h"
#include "parser/tranches/group_declarations.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/tranches/xrs_groups.h"

namespace {

// Group 1 holds subset groups 5 (formula CURMONTH > 10, the pool's age) and 7 (a band-2 strip
// of group 1) and subgroup 2; group 2 holds subset group 6 (formula 0).
struct MemberDeal : TrancheDeal {
  // Zero-initialised, so pi_xrs_frac starts null and the pool has no band shares until a test
  // supplies an array.
  pool pip{};
  // The pool's age of 12 passes group 5's test (12 > 10), so by default it joins group 5 and
  // nothing else. Tests steer the outcome by changing pi_wala or pi_xrs_frac before calling
  // setup().
  explicit MemberDeal(int32_t level = 0) : TrancheDeal(level) {
    add_group(0);
    group *own = add_group(1);
    cm_add_group_band(&deal, own, 5.0);
    cm_add_group_band(&deal, own, 6.0);
    add_group(2);
    subset(5, 1, "CURMONTH > 10");
    subset(6, 2, "0");
    group *strip = add_group(7, "", CMO_GROUP_XRS);
    // The strip's own band refers to band 2 of group 1, whose share of the pool sits in slot 1 of
    // pi_xrs_frac.
    cm_add_group_band(&deal, strip, 6.0)->xrs_bandno = 2;
    strip->gp_vxrs[0]->xrs_groupno = 1;
    cm_addto_vsubsetgroups(&deal, own, 7);
    // Makes group 2 a subgroup of group 1, so the walk from group 1 also reaches subset group 6,
    // whose formula of 0 turns the pool away.
    own->gp_nsubgroups = 1;
    own->gp_vsubgroups = cmo_alloc_vector<int16_t>(&deal, 1);
    own->gp_vsubgroups[0] = 2;
    deal.grp.cmo_nsubset_groups = 3;
    std::snprintf(pip.pi_pnum, sizeof pip.pi_pnum, "P1");
    pip.pi_groupno = 1;
    pip.pi_wala = 12;
    pip.pi_factor = 1.0;
    pip.pi_origbal = 100;
    // Starts on a shared block rather than null: a pool with a null block gets no list unless
    // make_record is set.
    pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
  }
  // The body runs while both the pool and the base's deal are still alive, which releasing the
  // list needs.
  ~MemberDeal() { cm_release_temporary_subset_list(&deal, &pip); }
  void subset(int32_t no, int32_t parent, const char *formula) {
    group *s = add_group(no, "", CMO_GROUP_SUBSET);
    s->gp_formula = cm_pars_expr_str(&deal, formula);
    cm_addto_vsubsetgroups(&deal, cm_group_at(&deal, parent), no);
  }
  // Returns what land() reports, 0 when the call completes. The membership result goes out through
  // joined, which is left unwritten if the call is abandoned by an error.
  int setup(int make_record = 0, int no_accumulate = 0, int *joined = nullptr) {
    return land([&] {
      const int r = cmo_setup_pip_subset_groups(&deal, cm_group_at(&deal, 1), &pip, make_record,
                                                no_accumulate);
      if (joined) *joined = r;
    });
  }
  // Entries run from 1 to sl_count; slot 0 holds a change marker, not a group number. A pool
  // without a list gives an empty vector.
  std::vector<int16_t> groups() const {
    std::vector<int16_t> out;
    const pi_subset_list *l = cm_pip_subset_list(&pip);
    for (int32_t i = 1; l && i <= l->sl_count; ++i) out.push_back(l->sl_groupnos[i]);
    return out;
  }
};

// The joined result is a flag, not a count: the second case enters groups 5 and 7 and still
// expects 1.
TEST(SubsetMembership, FormulaBandAndTree) {
  double frac[CMO_PI_XRS_SLOTS] = {0.5, 0.5};
  struct Case {
    int32_t wala;
    double *fractions;
    std::vector<int16_t> groups;
    int joined;
    const char *why;
  } cases[] = {
      {12, nullptr, {5}, 1, "the formula holds; group 6 below subgroup 2 does not; no bands"},
      {12, frac, {5, 7}, 1, "with a share of band 2 the strip takes the pool"},
      {3, nullptr, {}, 0, "a young pool joins nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh deal for each case, because the group totals checked below accumulate in the deal.
    MemberDeal d;
    d.pip.pi_wala = c.wala;
    d.pip.pi_xrs_frac = c.fractions;
    // Starts at -1, which no case expects, so a result that was never written cannot pass.
    int joined = -1;
    ASSERT_EQ(d.setup(0, 0, &joined), 0) << d.msg();
    EXPECT_EQ(joined, c.joined);
    EXPECT_EQ(d.groups(), c.groups);
    EXPECT_FALSE(cm_pip_subsets_need_setup(&d.pip)) << "set up, members or not";
    // The flag can stand in for the pool count because there is one pool, and each case that joins
    // anything joins group 5.
    EXPECT_EQ(cm_group_parse_totals(&d.deal, 5).n_pools, c.joined) << "group 5's totals";
    EXPECT_EQ(cm_group_parse_totals(&d.deal, 6).n_pools, 0);
    d.pip.pi_xrs_frac = nullptr;
  }
}

// A pool that joins nothing on the shared not-set-up block moves to the shared set-up block,
// which is never written.
TEST(SubsetMembership, NoMemberKeepsTheSharedBlock) {
  MemberDeal d;
  // Age 1 fails CURMONTH > 10, and without fractions the strip takes nothing, so no group is left
  // to join.
  d.pip.pi_wala = 1;
  ASSERT_EQ(d.setup(), 0) << d.msg();
  EXPECT_EQ(d.pip.pi_internalp, &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP);
  // Other pools can point at this same block, so a write meant for one pool would show up in all
  // of them.
  EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_NOT_SETUP.pint_subset_state, CMO_PI_SUBSETS_NOT_SETUP);
  EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_NOT_SETUP.pint_subset_groups, nullptr);
}

TEST(SubsetMembership, RecordAndAccumulateFlags) {
  struct Case {
    int make_record, no_accumulate;
    std::vector<int16_t> groups;
    int32_t totalled;
    const char *why;
  } cases[] = {
      {0, 1, {5}, 0, "no totals"},
      {1, 0, {5}, 1, "a pool without a block gets one"},
      {0, 0, {}, 1, "a pool without a block keeps none, but the totals count it"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    MemberDeal d;
    // The last two cases both start without a block and differ only in make_record, so the list
    // appearing or not is down to that flag.
    if (c.make_record || c.groups.empty()) d.pip.pi_internalp = nullptr;
    ASSERT_EQ(d.setup(c.make_record, c.no_accumulate), 0) << d.msg();
    EXPECT_EQ(d.groups(), c.groups);
    EXPECT_EQ(cm_group_parse_totals(&d.deal, 5).n_pools, c.totalled);
  }
}

// A WACIO strip takes a pool only when all of it lies in the last band of its group.
TEST(SubsetMembership, WacioStripWholeLastBand) {
  for (double last : {1.0, 0.75}) {
    MemberDeal d;
    group *io = d.add_group(8, "", CMO_GROUP_XRS_WACIO);
    cm_add_group_band(&d.deal, io, 6.0)->xrs_bandno = CMO_XRS_IO_BANDNO;
    cm_addto_vsubsetgroups(&d.deal, cm_group_at(&d.deal, 1), 8);
    // Gives {0, 1} and then {0.25, 0.75}: only the first puts the whole pool in the last band.
    double frac[CMO_PI_XRS_SLOTS] = {1.0 - last, last};
    d.pip.pi_xrs_frac = frac;
    ASSERT_EQ(d.setup(), 0) << d.msg();
    const std::vector<int16_t> in = d.groups();
    // Looks for group 8 alone, because strip 7 also takes a pool with a share of band 2 and may be
    // in the list.
    EXPECT_EQ(std::count(in.begin(), in.end(), 8), last == 1.0 ? 1 : 0) << last;
    // frac was declared after d and is destroyed first, so the pointer is dropped before the
    // fixture is torn down.
    d.pip.pi_xrs_frac = nullptr;
  }
}

// With XRS_INTEREST_SEQUENTIAL a top deal refuses a pool stripped into the bands of two groups.
TEST(SubsetMembership, StripsOfTwoGroupsRefused) {
  MemberDeal d(CMO_ERRCHK_MODERATE);
  group *other = d.add_group(3);
  cm_add_group_band(&d.deal, other, 6.0);
  cm_add_group_band(&d.deal, other, 7.0);
  group *strip = d.add_group(9, "S9", CMO_GROUP_XRS);
  // Strip 9 reads band 2 of group 3 while strip 7 reads band 2 of group 1. Both hang under group
  // 1, so the one share of 0.5 in slot 1 would strip the pool into both groups.
  cm_add_group_band(&d.deal, strip, 7.0)->xrs_bandno = 2;
  strip->gp_vxrs[0]->xrs_groupno = 3;
  cm_addto_vsubsetgroups(&d.deal, cm_group_at(&d.deal, 1), 9);
  double frac[CMO_PI_XRS_SLOTS] = {0.5, 0.5};
  d.pip.pi_xrs_frac = frac;
  d.deal.pseudo.cmo_xrs_interest_sequential = 1;
  EXPECT_NE(d.setup(), 0);
  EXPECT_NE(d.msg().find("does not allow pool P1 to be stripped into multiple groups 1 and 3"),
            std::string::npos)
      << d.msg();
  d.pip.pi_xrs_frac = nullptr;
}

// The post-parse pass: every pool but a pseudo one joins its groups' subset groups, and a pool
// whose own group is a subset group with groups below it is refused.
TEST(SubsetMembership, PostParsePass) {
  MemberDeal d;
  pool pseudo{};
  pseudo.pi_category = CMO_POOL_CAT_PSEUDO;
  // Same group and age as P1, so only the pseudo category can explain why this pool is passed
  // over.
  pseudo.pi_groupno = 1;
  pseudo.pi_wala = 12;
  pseudo.pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
  d.pip.pi_next = &pseudo;
  d.deal.run.pools = &d.pip;
  ASSERT_EQ(d.land([&] { cm_init_collat_definevars_and_subset_groups(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(d.groups(), std::vector<int16_t>{5});
  EXPECT_EQ(pseudo.pi_internalp, &CMO_PI_INTERNAL_DUMMY_NOT_SETUP) << "left alone";
  d.pip.pi_next = nullptr;
  d.deal.deal_name = "SUBDEAL";
  // Puts group 6 below group 5, so a pool placed directly in group 5 now meets the refused
  // condition.
  cm_addto_vsubsetgroups(&d.deal, cm_group_at(&d.deal, 5), 6);
  d.pip.pi_groupno = 5;
  EXPECT_NE(d.land([&] { cm_init_collat_definevars_and_subset_groups(&d.deal); }), 0);
  EXPECT_NE(d.msg().find("For deal SUBDEAL loan P1 could not be marked explicitly with subset "
                         "group GROUP 5"),
            std::string::npos)
      << d.msg();
  // The list head is a member of the fixture and is gone before the base class is destroyed, so
  // the deal must not keep pointing at it.
  d.deal.run.pools = nullptr;
}

TEST(SubsetLists, AddUpdateRemoveClear) {
  MemberDeal d;
  group *g5 = cm_group_at(&d.deal, 5), *g6 = cm_group_at(&d.deal, 6), *g7 = cm_group_at(&d.deal, 7);
  // Kept before the first add, which moves the pool off this block.
  const pi_internal *shared = d.pip.pi_internalp;
  cm_add_pip_to_subset_group(&d.deal, &d.pip, g5, 1);
  EXPECT_NE(d.pip.pi_internalp, shared) << "a private block first";
  EXPECT_EQ(shared->pint_subset_groups, nullptr) << "the shared block is untouched";
  cm_add_pip_to_subset_group(&d.deal, &d.pip, g7, 1);
  // Adding group 7 again overwrites its code in slot 2, from 1 to 3, instead of appending an
  // entry.
  cm_add_pip_to_subset_group(&d.deal, &d.pip, g7, 3);
  cm_add_pip_to_subset_group(&d.deal, &d.pip, g6, 1);
  cm_add_pip_to_subset_group(&d.deal, &d.pip, g6, 2);
  EXPECT_EQ(d.groups(), (std::vector<int16_t>{5, 7, 6})) << "a group twice is listed once";
  const pi_subset_list *l = cm_pip_subset_list(&d.pip);
  EXPECT_EQ(l->sl_codes[2], 3);
  EXPECT_EQ(l->sl_codes[3], 2) << "the last entry takes its new code";
  EXPECT_EQ(l->sl_groupnos[0], CMO_SUBSET_LIST_CHANGED);
  // Groups 7 and 6 move down one slot and take their codes with them, so code 3 is found in slot 1
  // afterwards. The list is edited in place: l, fetched before the removal, shows the result.
  EXPECT_EQ(cm_remove_pip_from_subset_group(&d.deal, &d.pip, g5), 1);
  EXPECT_EQ(cm_remove_pip_from_subset_group(&d.deal, &d.pip, g5), 0) << "no member any more";
  EXPECT_EQ(d.groups(), (std::vector<int16_t>{7, 6})) << "order kept";
  EXPECT_EQ(l->sl_codes[1], 3);
  // Clearing puts the pool back to needing setup, unlike a setup that found no members, which
  // counts as done.
  cm_clear_pip_subset_list(&d.deal, &d.pip);
  EXPECT_TRUE(cm_pip_subsets_need_setup(&d.pip));
  EXPECT_EQ(d.groups(), std::vector<int16_t>{});
}

// Adding does not create a block for a pool that has none, and removing reports 0, the same answer
// as for a group the pool is not in.
TEST(SubsetLists, PoolWithoutBlockIsLeftAlone) {
  MemberDeal d;
  d.pip.pi_internalp = nullptr;
  cm_add_pip_to_subset_group(&d.deal, &d.pip, cm_group_at(&d.deal, 5), 1);
  EXPECT_EQ(d.pip.pi_internalp, nullptr);
  EXPECT_EQ(cm_remove_pip_from_subset_group(&d.deal, &d.pip, cm_group_at(&d.deal, 5)), 0);
}

} // namespace
