// The waterfall allocation of principal inside class trees: what RULES classes free, SUBORD,
// SHARE and UP trees, the re-spreading by free balance, and the clean-up of a small remainder
// at a root. Every amount is worked out in the comments; only allocations move.
#include "payment/classes/class_waterfall.h"

#include <gtest/gtest.h>

#include "payment/classes/class_tree_fixture.h"
#include "support/taking_trap.h"

namespace {

// P over A (balance 100, allocated 130: frees 30) and B (balance 100, allocated 50: room 50).
struct FallDeal : ClassTree {
  classp a = ground("A");
  classp b = ground("B");
  classp p;
  // P takes its waterfall from the caller while A and B keep the RULES set by the fixture, so they
  // can free their own excess.
  explicit FallDeal(uint8_t waterfall, uint8_t distrib = CMO_WTF_FREE_PRINCIPAL) {
    p = parent("P", {a, b});
    p->class_waterfall = waterfall;
    for (classp c : {a, b, p}) c->class_distrib_waterfall = distrib;
    a->class_balance = 100;
    a->class_alloc_princ = 130;
    b->class_balance = 100;
    b->class_alloc_princ = 50;
    p->class_balance = 200;
    // P's 180 equals 130 + 50, so the tree starts with parent and subclasses in agreement.
    p->class_alloc_princ = 180;
  }
};

TEST(ClassWaterfall, TreesByTheirRule) {
  struct Case {
    uint8_t waterfall, distrib;
    double freed, a, b, p;
    const char *why;
  } cases[] = {
      {CMO_WATERFALL_SUBORD, CMO_WTF_FREE_PRINCIPAL, 0, 100, 80, 180,
       "A's excess 30 is offered to B, which has room for it"},
      {CMO_WATERFALL_UP, CMO_WTF_FREE_PRINCIPAL, 30, 100, 50, 180,
       "A's excess goes up untouched"},
      {2, CMO_WTF_FREE_BALANCE, 0, 100, 80, 180,
       "SHARE: the 30 is spread over P's tree by free balance (A 0, B 50): all to B"},
  };
  for (const Case &c : cases) {
    FallDeal d(c.waterfall, c.distrib);
    EXPECT_NEAR(handle_waterfall_tree(&d.deal, d.p), c.freed, 1e-9) << c.why;
    EXPECT_NEAR(d.a->class_alloc_princ, c.a, 1e-9) << c.why;
    EXPECT_NEAR(d.b->class_alloc_princ, c.b, 1e-9) << c.why;
    // P stays at 180 even in the UP row, where A and B then add up to 150: the 30 is handed back
    // as the return value and not taken off P here.
    EXPECT_NEAR(d.p->class_alloc_princ, c.p, 1e-9) << c.why;
    // The running sums move with the allocations, and the saved copies follow them.
    EXPECT_NEAR(d.a->class_pay.class_alloc_princ_sum, c.a - 130, 1e-9) << c.why;
    // The sums start at 0 and hold the change: in the SUBORD row A shows -30 and B +30.
    EXPECT_NEAR(d.b->class_pay.class_alloc_princ_sum, c.b - 50, 1e-9) << c.why;
    EXPECT_NEAR(d.a->class_pay.class_alloc_princ_saved, c.a, 1e-9) << c.why;
  }
}

TEST(ClassWaterfall, SubordOffersWhatWasFreedAboveBeforeCollecting) {
  FallDeal d(CMO_WATERFALL_SUBORD);
  classp c3 = d.ground("C");
  classp subs[] = {d.a, d.b, c3};
  d.p->class_vsub = subs;
  d.p->class_nsub = 3;
  c3->class_balance = 100;
  // Allocation equal to balance leaves C no room and no excess, so it neither takes nor frees.
  c3->class_alloc_princ = 100;
  d.b->class_alloc_princ = 90; // room 10 only
  // A frees 30; B takes 10 of it; C has no room; 20 goes up.
  EXPECT_NEAR(handle_waterfall_tree(&d.deal, d.p), 20, 1e-9);
  EXPECT_NEAR(d.b->class_alloc_princ, 100, 1e-9);
  EXPECT_NEAR(c3->class_alloc_princ, 100, 1e-9);
}

TEST(ClassWaterfall, SpreadingByFreeBalance) {
  struct Case {
    double alloc_a, alloc_b, amount, a, b, left;
    const char *why;
  } cases[] = {
      {0, 0, 60, 30, 30, 0, "no allocations to spread by: by BALANCE, 100 and 100"},
      {30, 10, 40, 60, 20, 0, "by allocations 30 and 10"},
      {100, 100, 40, 100, 100, 40, "allocations at the balances take nothing"},
  };
  for (const Case &c : cases) {
    FallDeal d(CMO_WATERFALL_RULES);
    d.a->class_alloc_princ = c.alloc_a;
    d.b->class_alloc_princ = c.alloc_b;
    d.p->class_alloc_princ = c.alloc_a + c.alloc_b;
    // The function takes the amount by reference and lowers it by what it places, so each row
    // works on its own copy.
    double amount = c.amount;
    distr_waterfall_tree(&d.deal, d.p, amount);
    EXPECT_NEAR(d.a->class_alloc_princ, c.a, 1e-9) << c.why;
    EXPECT_NEAR(d.b->class_alloc_princ, c.b, 1e-9) << c.why;
    EXPECT_NEAR(amount, c.left, 1e-9) << c.why;
    // P grows by the part placed: 40 + 40 = 80 in the second row, and nothing in the last, where
    // the 40 is all left.
    EXPECT_NEAR(d.p->class_alloc_princ, c.alloc_a + c.alloc_b + c.amount - c.left, 1e-9) << c.why;
  }
}

TEST(ClassWaterfall, FreeBalanceAndCollection) {
  FallDeal d(CMO_WATERFALL_RULES);
  EXPECT_EQ(get_waterfall_freebal(&d.deal, d.a, CMO_WTF_FREE_PRINCIPAL), 130);
  // This measure is balance minus allocation, 100 - 130, and is not cut off at 0. The unknown key
  // 7 below yields 0.
  EXPECT_EQ(get_waterfall_freebal(&d.deal, d.a, CMO_WTF_FREE_BALANCE), -30);
  EXPECT_EQ(get_waterfall_freebal(&d.deal, d.a, 7), 0);
  collect_waterfall(&d.deal, d.b, -5); // a negative amount gives back
  EXPECT_EQ(d.b->class_alloc_princ, 55);
  EXPECT_EQ(d.b->class_pay.class_alloc_princ_sum, 5);
  // A RULES class frees what it has above its balance, never less than 0.
  EXPECT_EQ(handle_waterfall_tree(&d.deal, d.a), 30);
  // B now holds 55 against a balance of 100, so its excess would be -45 and is raised to 0.
  EXPECT_EQ(handle_waterfall_tree(&d.deal, d.b), 0);
}

TEST(ClassWaterfall, RootCleansUpASmallRemainderOnly) {
  struct Case {
    double tolerance, b, p;
    const char *why;
  } cases[] = {
      {1.0, 50.5, 150.5, "0.5 below the tolerance 1.0 goes to B, the one class with room"},
      {0.5, 50, 150.5, "0.5 at the tolerance stays freed"},
  };
  for (const Case &c : cases) {
    // UP passes A's 0.5 upwards without offering it to B, which leaves placing it to the clean-up
    // at the root.
    FallDeal d(CMO_WATERFALL_UP, CMO_WTF_FREE_BALANCE);
    d.deal.tol.cmo_tolerance_defaults[CMO_TOL_ROOT_WATERFALL_CLEANUP] = c.tolerance;
    d.a->class_alloc_princ = 100.5;
    d.p->class_alloc_princ = 150.5;
    handle_waterfall_root(&d.deal, d.p);
    EXPECT_NEAR(d.a->class_alloc_princ, 100, 1e-9) << c.why;
    // After giving up its 0.5 A has no free balance while B has 50, so the whole remainder falls
    // to B. The comparison is strict, so at equality B stays at 50.
    EXPECT_NEAR(d.b->class_alloc_princ, c.b, 1e-9) << c.why;
    EXPECT_NEAR(d.p->class_alloc_princ, c.p, 1e-9) << c.why;
  }
}

TEST(ClassWaterfall, RootListRunsEachRoot) {
  FallDeal d(CMO_WATERFALL_SUBORD);
  classp list = d.parent("LIST", {d.p});
  list->class_waterfall = CMO_WATERFALL_ROOTLIST;
  EXPECT_EQ(handle_waterfall_tree(&d.deal, list), 0);
  // B reaching 80 shows that P's own SUBORD rule ran under the list.
  EXPECT_NEAR(d.b->class_alloc_princ, 80, 1e-9);
}

TEST(ClassWaterfall, AGroundClassMustBeRules) {
  FallDeal d(CMO_WATERFALL_SUBORD);
  d.a->class_waterfall = CMO_WATERFALL_SUBORD;
  TakingTrap trap(&d.deal);
  // A has an excess of 30 that RULES would free; under the wrong rule nothing is freed.
  EXPECT_EQ(handle_waterfall_tree(&d.deal, d.a), 0);
  EXPECT_TRUE(trap.took("HANDLE_WATERFALL: ground class must be CLASSWTF_RULES"));
}

} // namespace
