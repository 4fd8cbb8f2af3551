// The period's non-supported interest shortfalls passed down a class tree to the blocks: each
// class's share of its parent's amount by the allocation basis (balance or interest due), a
// ground class's to the blocks that take writedowns, each block's share lowering what it is due
// and, unless its class does not pay the kind back, becoming its shortfall of the kind.
#include "payment/period/nsint_allocation.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "payment/writedowns/class_tree_deal.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-9;
constexpr int32_t kLoss = 2; // the LOSS kind: shortfall kind NSINT_LOSS

// Blocks 1 (100) and 2 (60) of class A, block 3 (40) of class B, under P; interest due 10, 30
// and 60.
struct NsintTree : ClassTreeDeal {
  classp a, b, p;
  explicit NsintTree(uint8_t basis) : ClassTreeDeal("NSINT", 3) {
    const double bal[] = {100, 60, 40}, due[] = {10, 30, 60};
    for (int32_t i = 1; i <= 3; ++i) {
      blk(i)->blk_origbal = blk(i)->blk_curbal = bal[i - 1];
      blk(i)->blk_int_due = due[i - 1];
    }
    a = add_class("A", {1, 2});
    b = add_class("B", {3});
    p = add_class("P", {}, {a, b});
    for (classp c : {a, b, p}) c->class_ns_intshort_base = basis;
    a->class_writedown_bal = b->class_writedown_bal = CMO_WDBAL_PRORATA;
    deal.items.cmo_root_classp = p;
    set_tops({p});
  }
};

TEST(NsintAllocation, SharesFollowTheBasisDownToTheBlocks) {
  struct Case {
    uint8_t basis;
    double amount;
    double share[3];
    const char *why;
  } cases[] = {
      // A 160 of 200, then 100:60 within A; B 40 of 200.
      {CMO_NSBASE_BALANCE, 50, {25, 15, 10}, "by balances"},
  };
  for (const Case &c : cases) {
    NsintTree t(c.basis);
    cm_allocate_nsints_tree(&t.deal, t.p, kLoss, c.amount);
    for (int32_t i = 1; i <= 3; ++i) {
      const block *b = t.blk(i);
      const double s = c.share[i - 1];
      EXPECT_NEAR(b->blk_cur_nsints[kLoss], s, kTol) << c.why << " block " << i;
      EXPECT_EQ(b->blk_has_cur_nsints, 1) << c.why;
      EXPECT_NEAR(b->blk_nsis_open, s, kTol) << c.why;
      EXPECT_NEAR(b->blk_accum_shortfall[CMO_SHORTFALL_NSINT_LOSS], s, kTol)
          << c.why << ": the shortfall of the kind";
    }
    EXPECT_NEAR(t.blk(1)->blk_int_due, 10 - c.share[0], kTol) << c.why;
  }
}

// Under the ACCRUAL basis a ground class splits by what its blocks are due.
TEST(NsintAllocation, AGroundClassByInterestDue) {
  NsintTree t(CMO_NSBASE_ACCRUAL);
  EXPECT_NEAR(cm_ns_intshort_base_amt(&t.deal, t.a, nullptr, CMO_NSBASE_ACCRUAL), 40, kTol);
  EXPECT_NEAR(cm_ns_intshort_base_amt(&t.deal, nullptr, t.blk(3), CMO_NSBASE_EXPLICIT), 60, kTol)
      << "a block's EXPLICIT basis is its interest due";
  cm_allocate_nsints_tree(&t.deal, t.a, kLoss, 8);
  EXPECT_NEAR(t.blk(1)->blk_cur_nsints[kLoss], 2, kTol);
  EXPECT_NEAR(t.blk(2)->blk_cur_nsints[kLoss], 6, kTol);
  EXPECT_NEAR(t.blk(2)->blk_int_due, 24, kTol);
}

TEST(NsintAllocation, AClassThatDoesNotPayTheKindBackKeepsNoShortfall) {
  NsintTree t(CMO_NSBASE_BALANCE);
  t.b->class_shortfalls_payback[CMO_SHORTFALL_NSINT_LOSS] = CMO_FALSE_CODE;
  cm_allocate_nsints_tree(&t.deal, t.b, kLoss, 4);
  EXPECT_NEAR(t.blk(3)->blk_cur_nsints[kLoss], 4, kTol) << "charged all the same";
  EXPECT_EQ(t.blk(3)->blk_accum_shortfall[CMO_SHORTFALL_NSINT_LOSS], 0.0);
  t.blk(3)->blk_nsint_keep = 1;
  cm_allocate_nsints_tree(&t.deal, t.b, kLoss, 4);
  EXPECT_NEAR(t.blk(3)->blk_accum_shortfall[CMO_SHORTFALL_NSINT_LOSS], 4, kTol)
      << "a block that keeps its shortfalls";
}

TEST(NsintAllocation, TinyAmountsAndZeroBasesGiveNothing) {
  NsintTree t(CMO_NSBASE_BALANCE);
  cm_allocate_nsints_tree(&t.deal, t.p, kLoss, 4e-5);
  EXPECT_EQ(t.blk(1)->blk_has_cur_nsints, 0);
  for (int32_t i = 1; i <= 3; ++i) t.blk(i)->blk_curbal = 0.0;
  t.set_tops({t.p});
  cm_allocate_nsints_tree(&t.deal, t.p, kLoss, 50);
  EXPECT_EQ(t.blk(1)->blk_cur_nsints[kLoss], 0.0);
}

// Under a ROOTLIST root each subclass takes the pool of its own group (group j + 1 without a
// ROOT_LIST record), whatever the amount handed to the root.
TEST(NsintAllocation, ARootlistRootGivesEachSubclassItsGroupsPool) {
  NsintTree t(CMO_NSBASE_BALANCE);
  t.p->class_distrib_class = CMO_DISTRIB_ROOTLIST;
  t.deal.vect_len = 10;
  group *g1 = cm_setup_group(&t.deal, 1);
  group *g2 = cm_setup_group(&t.deal, 2);
  ASSERT_TRUE(g1 && g2);
  g1->gp_ns_intshort[kLoss] = 32;
  g2->gp_ns_intshort[kLoss] = 10;
  cm_allocate_nsints_tree(&t.deal, t.p, kLoss, 0.0);
  EXPECT_NEAR(t.blk(1)->blk_cur_nsints[kLoss], 20, kTol) << "A's 32 by 100:60";
  EXPECT_NEAR(t.blk(2)->blk_cur_nsints[kLoss], 12, kTol);
  EXPECT_NEAR(t.blk(3)->blk_cur_nsints[kLoss], 10, kTol) << "B takes group 2's pool";
}

TEST(NsintAllocation, BadInputIsReported) {
  struct Case {
    int32_t basis;
    bool no_class;
    const char *message;
  } cases[] = {
      {0, false, "Bad class_ns_intshort_base"},
      {CMO_NSBASE_BALANCE, true,
       "CM_ALLOCATE_NSINTS_TREE: Attempt to distribute interest shortfall$, but class ptr is "
       "NULL.  Perhaps CLASS tree not yet set up."},
  };
  for (const Case &c : cases) {
    NsintTree t(static_cast<uint8_t>(c.basis));
    TakingTrap trap(&t.deal);
    cm_allocate_nsints_tree(&t.deal, c.no_class ? nullptr : t.p, kLoss, 50);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

} // namespace
