// The holdbacks of a group tree: which groups lie in a tree, the schedule handed down a named
// group's subgroups and shared by a subset group, and a period's holdback spread over the
// subgroups by their accounts.
#include "payment/holdbacks/holdback_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_prepare.h"
#include "payment/holdbacks/holdback_setup.h"

namespace {

// Group 0 over 3 and 4; 3 over 1 and 2; 5 a subset group of 1 and 2. Accounts by group number.
struct HoldbackTree : QuarterlyDeal {
  group *g[6] = {};
  std::vector<double> holdback{0, 100.0}, release{0, 0.5, 0.5};
  cm_holdback_slots slots;
  static inline double accounts[6] = {0, 300, 100, 400, 600, 0};

  void SetUp() override {
    QuarterlyDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      for (int32_t k = 0; k < 6; ++k) g[k] = cm_setup_group(deal, k);
      g[5]->gp_formula = cm_pars_expr_str(deal, "1");
    }), 0) << d.msg();
    subgroups(0, {3, 4});
    subgroups(3, {1, 2});
    subgroups(5, {1, 2});
    g[5]->gp_kind = CMO_GROUP_SUBSET;
  }
  void subgroups(int32_t parent, std::initializer_list<int16_t> subs) {
    group *p = g[parent];
    p->gp_nsubgroups = static_cast<int16_t>(subs.size());
    p->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, p->gp_nsubgroups);
    std::copy(subs.begin(), subs.end(), p->gp_vsubgroups);
  }
  static double account(cmop, const group *grp, int32_t) { return accounts[grp->gp_no]; }
  // Names group `n` for kind 2 with an amount holdback.
  ahbp &name(int32_t n) {
    ocmoahb s{1, 1, holdback.data(), 2, release.data()};
    slots.slot(n, OCMO_ACCOUNT_PRINCIPAL) = cm_ahb_from_settings(deal, s);
    cm_setup_account_holdback_subgroup_tree(deal, slots, g[n], OCMO_ACCOUNT_PRINCIPAL);
    return *slots.at(n, OCMO_ACCOUNT_PRINCIPAL);
  }
};

TEST_F(HoldbackTree, GroupsInATree) {
  struct Case {
    int32_t top, g, in;
    const char *why;
  } cases[] = {
      {0, 0, 1, "the top itself"}, {0, 1, 1, "two levels down"}, {3, 4, 0, "a sibling"},
      {0, 5, 0, "a subset group is in no subgroup list"}, {5, 1, 0, "a subset group's members"},
  };
  for (const Case &c : cases) EXPECT_EQ(cm_group_in_group_tree(deal, c.top, c.g), c.in) << c.why;
}

TEST_F(HoldbackTree, ScheduleHandedDownAndShared) {
  ahbp &named = name(3);
  for (int32_t k : {1, 2}) {
    const ahbp *r = slots.at(k, OCMO_ACCOUNT_PRINCIPAL);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ahb_v_release, named.ahb_v_release) << "the named group's own fractions";
    EXPECT_EQ(r->ahb_settings, nullptr);
    EXPECT_EQ(r->ahb_v_sched_release.size(), 3u);
  }
  EXPECT_EQ(slots.at(4, OCMO_ACCOUNT_PRINCIPAL), nullptr) << "outside the named tree";
  cm_setup_account_holdback_subset_group(deal, slots, g[5], OCMO_ACCOUNT_PRINCIPAL);
  EXPECT_EQ(slots.at(5, OCMO_ACCOUNT_PRINCIPAL)->ahb_v_release, named.ahb_v_release);
  // A member with another schedule leaves the subset group aggregate-only.
  cm_holdback_slots other;
  other.slot(1, OCMO_ACCOUNT_PRINCIPAL) = std::make_unique<ahbp>();
  cm_setup_account_holdback_subset_group(deal, other, g[5], OCMO_ACCOUNT_PRINCIPAL);
  EXPECT_EQ(other.at(5, OCMO_ACCOUNT_PRINCIPAL)->ahb_v_release, nullptr);
}

// Group 3 holds back 100 of its subgroups' 300 + 100: 75 and 25, at the ratio 0.25.
TEST_F(HoldbackTree, HoldbackSpreadByAccounts) {
  ahbp &named = name(3);
  named.ahb_new = 100.0;
  cm_allocate_new_holdback_to_subgroups(deal, slots, g[3], OCMO_ACCOUNT_PRINCIPAL, &account);
  EXPECT_DOUBLE_EQ(slots.at(1, OCMO_ACCOUNT_PRINCIPAL)->ahb_new, 75.0);
  EXPECT_DOUBLE_EQ(slots.at(2, OCMO_ACCOUNT_PRINCIPAL)->ahb_new, 25.0);
  EXPECT_DOUBLE_EQ(slots.at(2, OCMO_ACCOUNT_PRINCIPAL)->ahb_ratio, 0.25);
}

TEST_F(HoldbackTree, EmptyAccountsLeaveAllToTheFirstSubgroup) {
  accounts[1] = accounts[2] = 0.0;
  ahbp &named = name(3);
  named.ahb_new = 40.0;
  cm_allocate_new_holdback_to_subgroups(deal, slots, g[3], OCMO_ACCOUNT_PRINCIPAL, &account);
  accounts[1] = 300;
  accounts[2] = 100;
  EXPECT_DOUBLE_EQ(slots.at(1, OCMO_ACCOUNT_PRINCIPAL)->ahb_new, 40.0);
  EXPECT_DOUBLE_EQ(slots.at(2, OCMO_ACCOUNT_PRINCIPAL)->ahb_new, 0.0);
  EXPECT_DOUBLE_EQ(slots.at(1, OCMO_ACCOUNT_PRINCIPAL)->ahb_ratio, 0.0);
}

// Group 5 shares group 3's fractions through its members 1 and 2. Removing group 3's holdback
// frees those fractions: group 5 keeps no schedule that would read them.
TEST_F(HoldbackTree, RemovalLeavesNoSubsetGroupOnTheRemovedSchedule) {
  ocmoahb s{1, 1, holdback.data(), 2, release.data()};
  ASSERT_EQ(d.run([&] { cm_setup_account_holdback(deal, 3, OCMO_ACCOUNT_PRINCIPAL, &s); }), 0)
      << d.msg();
  cm_holdback_slots &own = cm_holdback_slots_of(deal);
  const ahbp *subset = own.at(5, OCMO_ACCOUNT_PRINCIPAL);
  ASSERT_NE(subset, nullptr);
  ASSERT_NE(subset->ahb_v_release, nullptr);
  EXPECT_EQ(subset->ahb_v_release, own.at(1, OCMO_ACCOUNT_PRINCIPAL)->ahb_v_release);
  ASSERT_EQ(d.run([&] { cm_setup_account_holdback(deal, 3, OCMO_ACCOUNT_PRINCIPAL, nullptr); }),
            0)
      << d.msg();
  EXPECT_EQ(own.at(1, OCMO_ACCOUNT_PRINCIPAL), nullptr);
  ASSERT_NE(own.at(5, OCMO_ACCOUNT_PRINCIPAL), nullptr);
  EXPECT_EQ(own.at(5, OCMO_ACCOUNT_PRINCIPAL)->ahb_v_release, nullptr);
}

} // namespace
