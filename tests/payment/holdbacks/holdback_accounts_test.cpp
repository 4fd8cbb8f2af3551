// Holdbacks on real group accounts: a named group's principal period by period (release, new
// holdback on the account before the release, booking), and the spreading of a parent's
// holdback into its subgroups' collateral blocks.
#include "payment/holdbacks/holdback_accounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Groups 1 and 2 under group 3; each collects 1,000 of principal and 50 of interest a period.
struct HoldbackAccounts : QuarterlyDeal {
  group *g[4] = {};
  std::vector<double> holdback{0, 0.1}, release{0, 0.5};
  cm_holdback_slots slots;

  void SetUp() override {
    QuarterlyDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      for (int32_t k = 0; k < 4; ++k) g[k] = cm_setup_group(deal, k);
    }), 0) << d.msg();
    g[3]->gp_nsubgroups = 2;
    g[3]->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 2);
    g[3]->gp_vsubgroups[0] = 1;
    g[3]->gp_vsubgroups[1] = 2;
    for (int32_t k = 1; k <= 3; ++k) {
      mb &b = g[k]->run.gp_mb;
      for (int32_t p = 1; p <= 4; ++p) {
        b.mb_vprincipal[p] = k == 3 ? 2000.0 : 1000.0;
        b.mb_vinterest[p] = k == 3 ? 100.0 : 50.0;
        b.mb_vcashflow[p] = b.mb_vprincipal[p] + b.mb_vinterest[p];
      }
    }
  }
  void name(int32_t n, int32_t kind) {
    ocmoahb s{0, 1, holdback.data(), 1, release.data()};
    slots.slot(n, kind) = cm_ahb_from_settings(deal, s);
    cm_setup_account_holdback_subgroup_tree(deal, slots, g[n], kind);
  }
  // One period of the named group n and the booking of every group of its tree.
  void period(int32_t p, int32_t n, int32_t kind, std::initializer_list<int32_t> tree) {
    deal->clock.collatper = p;
    cm_calc_account_holdback_group(deal, slots, g[n], kind);
    for (int32_t k : tree) cm_process_new_holdback_one_group(deal, slots, g[k], kind);
  }
};

// 10% of the principal held back, half released a period later, half written off at once:
//   p1: 1,000 - 100 = 900 (loss 50)
//   p2: release 50; hold 100 of the 1,000 before it: 1,000 + 50 - 100 = 950
//   p3: the same as p2.
TEST_F(HoldbackAccounts, NamedLeafGroupPeriodByPeriod) {
  name(1, OCMO_ACCOUNT_PRINCIPAL);
  const double expected[] = {0, 900.0, 950.0, 950.0};
  for (int32_t p = 1; p <= 3; ++p) {
    period(p, 1, OCMO_ACCOUNT_PRINCIPAL, {1});
    const mb &b = g[1]->run.gp_mb;
    EXPECT_DOUBLE_EQ(b.mb_vprincipal[p], expected[p]) << "period " << p;
    EXPECT_DOUBLE_EQ(b.mb_vcashflow[p], expected[p] + 50.0) << "period " << p;
  }
  const ahbp &r = *slots.at(1, OCMO_ACCOUNT_PRINCIPAL);
  EXPECT_DOUBLE_EQ(r.ahb_released, 100.0);
  EXPECT_DOUBLE_EQ(r.ahb_lost, 150.0);
  EXPECT_DOUBLE_EQ(g[2]->run.gp_mb.mb_vprincipal[1], 1000.0) << "another group is untouched";
}

// Group 3's holdback of 10% of its interest (10) goes into groups 1 and 2 by their accounts.
TEST_F(HoldbackAccounts, ParentHoldbackReachesTheSubgroupsBlocks) {
  name(3, OCMO_ACCOUNT_INTEREST);
  period(1, 3, OCMO_ACCOUNT_INTEREST, {1, 2});
  for (int32_t k : {1, 2}) {
    EXPECT_DOUBLE_EQ(g[k]->run.gp_mb.mb_vinterest[1], 45.0) << "group " << k;
    EXPECT_DOUBLE_EQ(g[k]->run.gp_mb.mb_vprincipal[1], 1000.0) << "group " << k;
  }
  // The next period releases each subgroup's own scheduled half.
  period(2, 3, OCMO_ACCOUNT_INTEREST, {1, 2});
  EXPECT_DOUBLE_EQ(g[1]->run.gp_mb.mb_vinterest[2], 50.0 + 2.5 - 5.0);
}

TEST_F(HoldbackAccounts, SkippedGroupsHaveNoAccount) {
  deal->clock.collatper = 1;
  EXPECT_DOUBLE_EQ(cm_get_acct_amt(deal, OCMO_ACCOUNT_PRINCIPAL, g[3], 1), 2000.0);
  EXPECT_DOUBLE_EQ(cm_get_acct_amt(deal, OCMO_ACCOUNT_TOTAL, g[3], 1), 0.0);
  g[3]->gp_skip_calc_cfs = 3;
  g[2]->gp_skip_calc_cfs = 2;
  EXPECT_DOUBLE_EQ(cm_get_acct_amt(deal, OCMO_ACCOUNT_PRINCIPAL, g[3], 1), 1000.0);
  EXPECT_DOUBLE_EQ(cm_get_acct_amt(deal, OCMO_ACCOUNT_PRINCIPAL, g[3], 0), 2000.0);
}

} // namespace
