// The fraction of a pass-through child deal that its parent holds.
#include <gtest/gtest.h>

#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "parser/collateral/child_fraction.h"
#include "parser/collateral/collat_fixture.h"
#include "support/taking_trap.h"

namespace {

struct Family {
  CollatDeal parent;
  CollatDeal child;
  Family() {
    child.deal.deal_name = "CHILD";
    child.deal.parent = &parent.deal;
    child.deal.hdr.agency_pool_deal = 1;
    child.deal.hdr.deal_amount = 4000;
  }
  // A parent pool holding the child: face, principal and interest percentages.
  pool *holding(double face, double pct, double int_pct) {
    pool *pip = parent.add_pool(0, 1, face, "CHILD");
    pip->pi_pct = pct;
    pip->pi_int_pct = int_pct;
    cm_addto_dealref(&parent.deal, "CHILD", nullptr, pip, 0);
    return pip;
  }
};

// 50 per cent of 1,000 and 25 per cent of 2,000 of a child whose DEAL amount is 4,000.
TEST(ChildFraction, HoldingPoolsOverTheChildAmount) {
  Family f;
  f.holding(1000, 50, 0);
  f.holding(2000, 25, 0);
  EXPECT_DOUBLE_EQ(cm_calc_child_frac_to_parent(&f.parent.deal, &f.child.deal), 0.25);
}

TEST(ChildFraction, InterestPercentagesWhenNoPrincipalPercentage) {
  Family f;
  f.holding(1000, 0, 40);
  f.holding(1000, 0, 40);
  EXPECT_DOUBLE_EQ(cm_calc_child_frac_to_parent(&f.parent.deal, &f.child.deal), 0.2);
}

TEST(ChildFraction, WholeChildWhenNotPassThroughOrNothingHeld) {
  Family plain;
  plain.child.deal.hdr.agency_pool_deal = 0;
  plain.holding(1000, 50, 0);
  EXPECT_EQ(cm_calc_child_frac_to_parent(&plain.parent.deal, &plain.child.deal), 1.0);
  Family zero;
  zero.holding(1000, 0, 0);
  EXPECT_EQ(cm_calc_child_frac_to_parent(&zero.parent.deal, &zero.child.deal), 1.0);
  Family no_amount;
  no_amount.child.deal.hdr.deal_amount = 0;
  no_amount.holding(1000, 50, 0);
  EXPECT_EQ(cm_calc_child_frac_to_parent(&no_amount.parent.deal, &no_amount.child.deal), 1.0)
      << "a child without a DEAL amount is held whole, not divided by zero";
}

// A PASS_THRU-tranche child: every holding pool must name a PASS_THRU tranche of the child.
TEST(ChildFraction, PassThruTranchesOfTheChild) {
  Family f;
  f.child.deal.hdr.agency_pool_deal = 0;
  f.child.deal.hdr.pass_thru_tranche = 1;
  pool *pip = f.holding(1000, 50, 0);
  std::snprintf(pip->pi_pooltype, sizeof pip->pi_pooltype, "%s", "NOSUCH");
  EXPECT_EQ(cm_calc_child_frac_to_parent(&f.parent.deal, &f.child.deal), 1.0)
      << "the walk stops at a pool that names no PASS_THRU tranche";
}

TEST(DealRefs, TranchesPoolsAndTheirLimit) {
  CollatDeal d;
  TakingTrap trap(&d.deal);
  pool *pip = d.add_pool(0, 1, 100, "X");
  for (int i = 0; i < 100; ++i)
    ASSERT_NE(cm_addto_dealref(&d.deal, "KID", ("T" + std::to_string(i)).c_str(), pip, 8), nullptr);
  cmo_dealref *r = cm_find_dealref(&d.deal, "KID");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->dr_tranches.size(), 100u);
  EXPECT_EQ(r->dr_pools[0], pip);
  EXPECT_EQ(r->dr_pools[1], nullptr) << "one pool, referenced once";
  EXPECT_EQ(r->dr_kinds, 8);
  EXPECT_NE(cm_addto_dealref(&d.deal, "KID", "T5", nullptr, 0), nullptr) << "a known tranche";
  EXPECT_EQ(cm_addto_dealref(&d.deal, "KID", "T100", nullptr, 0), nullptr);
  EXPECT_TRUE(trap.took("DEALREF_N_TRANCHES exceeded"));
  EXPECT_EQ(r->dr_tranches.size(), 100u);
  cm_dealrefs_drop_pool(&d.deal, pip);
  EXPECT_EQ(r->dr_pools[0], nullptr);
}

// The 100th pool of one child is recorded, the 101st raises: a pool left out would lose its link
// to the child. A tranche named COLLAT... asks the child for its collateral tranche.
TEST(DealRefs, PoolLimitAndCollateralTranche) {
  CollatDeal d;
  TakingTrap trap(&d.deal);
  std::vector<pool *> pools;
  for (int i = 0; i < 101; ++i) pools.push_back(d.add_pool(0, 1, 100, "P"));
  for (int i = 0; i < 100; ++i)
    ASSERT_NE(cm_addto_dealref(&d.deal, "KID", nullptr, pools[i], 1), nullptr);
  EXPECT_FALSE(trap.took("DEALREF_N_PARENT_PIPS exceeded"));
  EXPECT_NE(cm_addto_dealref(&d.deal, "KID", nullptr, pools[7], 1), nullptr) << "a known pool";
  EXPECT_EQ(cm_addto_dealref(&d.deal, "KID", nullptr, pools[100], 1), nullptr);
  EXPECT_TRUE(trap.took("DEALREF_N_PARENT_PIPS exceeded"));
  const cmo_dealref *r = cm_find_dealref(&d.deal, "KID");
  EXPECT_EQ(r->dr_pools[99], pools[99]);
  EXPECT_EQ(r->dr_make_collat_tr, 0);
  cm_addto_dealref(&d.deal, "KID", "COLLATERAL", nullptr, 1);
  EXPECT_EQ(r->dr_make_collat_tr, 1);
  cm_addto_dealref(&d.deal, "KID2", "COLLA", nullptr, 1);
  EXPECT_EQ(cm_find_dealref(&d.deal, "KID2")->dr_make_collat_tr, 0) << "six characters";
}

// A pool backed by a child deal leaves the dealref links when it is freed.
TEST(DealRefs, FreedPoolLeavesTheLinks) {
  CollatDeal d;
  CollatDeal child;
  pool *a = d.add_pool(0, 1, 100, "A");
  pool *b = d.add_pool(0, 1, 100, "B");
  a->pi_cmop = b->pi_cmop = &child.deal;
  cm_addto_dealref(&d.deal, "KID", nullptr, a, 0);
  cm_addto_dealref(&d.deal, "KID", nullptr, b, 0);
  d.deal.run.pools = b;
  a->pi_next = nullptr;
  cm_free_pip(&d.deal, a);
  const cmo_dealref *r = cm_find_dealref(&d.deal, "KID");
  EXPECT_EQ(r->dr_pools[0], b) << "the slots close up";
  EXPECT_EQ(r->dr_pools[1], nullptr);
}

} // namespace
