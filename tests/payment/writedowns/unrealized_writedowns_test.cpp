// A tranche's unrealized and implied writedowns from its blocks by the principal shares: the
// reasons and the alternative amounts, blocks left out of reason 4, tranches without support;
// writedowns taken from a referenced tranche of the same deal or of a child deal.
#include <gtest/gtest.h>

#include "clock/child_clock.h"
#include "payment/posting/posting_fixture.h"
#include "payment/posting/record_writes.h"
#include "payment/writedowns/unrealized_writedowns.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Tranche 1 with a whole block (1) and half of block 2.
struct UwdDeal : PostingDeal {
  block &b1 = paid_block(tranches[1], 0.0, 0.0, 100.0);
  block &b2 = paid_block(tranches[1], 0.0, 0.0, 100.0, 0.5);
  UwdDeal() {
    set(b1, 10.0, 11.0, 12.0, 13.0, 5.0);
    set(b2, 20.0, 21.0, 22.0, 23.0, 6.0);
  }
  void set(block &b, double plain, double alt, double r4, double r4_alt, double implied) {
    cm_block_writedown &w = cm_block_wd(&deal, &b);
    w.unreal_wd = plain;
    w.unreal_wd_alt = alt;
    w.unreal_wd4 = r4;
    w.unreal_wd4_alt = r4_alt;
    w.implied_wd = implied;
  }
  double uwd(int32_t reason, int32_t alt, int32_t force) {
    return cm_get_unrealized_writedownaccum(&deal, &tranches[1], reason, alt, force);
  }
};

TEST(UnrealizedWritedowns, SumTheBlocksByReasonAndShare) {
  struct Case {
    int32_t reason, alt, force, no_uwd4;
    double expected;
    const char *why;
  } cases[] = {
      {CMO_UWD_REASON_POSTING, 0, 0, 0, 10.0 + 0.5 * 20.0, "the posting's plain amounts"},
      {CMO_UWD_REASON_POSTING, 1, 0, 0, 11.0 + 0.5 * 21.0, "and the alternative ones"},
      {CMO_UWD_REASON_4, 0, 0, 0, 12.0 + 0.5 * 22.0, "reason 4"},
      {CMO_UWD_REASON_4, 1, 0, 0, 13.0 + 0.5 * 23.0, "reason 4 alternative"},
      {CMO_UWD_REASON_4, 0, 0, 1, 0.5 * 22.0, "block 1 left out of reason 4"},
      {CMO_UWD_REASON_4, 0, 1, 1, 12.0 + 0.5 * 22.0, "unless forced"},
      {CMO_UWD_REASON_POSTING, 0, 0, 1, 10.0 + 0.5 * 20.0, "the mark counts for reason 4 only"},
      {CMO_UWD_REASON_NONE, 0, 0, 0, 0.0, "reason 1 has none"},
  };
  for (const Case &c : cases) {
    UwdDeal d;
    cm_block_wd(&d.deal, &d.b1).b_no_uwd4 = c.no_uwd4;
    EXPECT_DOUBLE_EQ(d.uwd(c.reason, c.alt, c.force), c.expected) << c.why;
  }
}

TEST(UnrealizedWritedowns, ATrancheWithoutSupportHasNone) {
  UwdDeal d;
  d.tranches[1].t_cs_flags = 2;
  EXPECT_DOUBLE_EQ(d.uwd(CMO_UWD_REASON_POSTING, 0, 1), 0.0);
  EXPECT_DOUBLE_EQ(cmo_get_implied_writedown(&d.deal, &d.tranches[1], 16, 0), 0.0);
}

TEST(UnrealizedWritedowns, TheImpliedWritedownShowsInPaymentRulePeriods) {
  UwdDeal d;
  EXPECT_DOUBLE_EQ(cmo_get_implied_writedown(&d.deal, &d.tranches[1], 16, 0), 5.0 + 0.5 * 6.0);
}

// Tranche 2 (one block, balance 50 at the start of the run) takes tranche 1's writedowns:
// unrealized 10 + 0.5 x 20 = 20, implied 5 + 0.5 x 6 = 8; tranche 1 starts the run at 150.
struct RefDeal : UwdDeal {
  block &b3 = paid_block(tranches[2], 0.0, 0.0, 50.0);
  RefDeal() { referrer().t_ref_trno = 1; }
  tranche &referrer() { return tranches[2]; }
  double ref(bool unrealized) {
    return unrealized ? cm_get_unrealized_writedownaccum(&deal, &tranches[2], 16, 0, 0)
                      : cmo_get_implied_writedown(&deal, &tranches[2], 16, 0);
  }
};

TEST(ReferencedWritedowns, ATrancheTakesTheReferencedTranchesWritedowns) {
  RefDeal d;
  EXPECT_DOUBLE_EQ(d.ref(true), 20.0);
  EXPECT_DOUBLE_EQ(d.ref(false), 8.0);
  // Its own blocks' writedowns do not count.
  d.set(d.b3, 99.0, 99.0, 99.0, 99.0, 99.0);
  EXPECT_DOUBLE_EQ(d.ref(true), 20.0);
  // The scaling switch takes the start balances' ratio 50 / 150.
  d.referrer().t_ref_scale = 1;
  EXPECT_DOUBLE_EQ(d.ref(true), 20.0 * 50.0 / 150.0);
  EXPECT_DOUBLE_EQ(d.ref(false), 8.0 * 50.0 / 150.0);
  // Equal start balances leave the amount as it is.
  d.b3.blk_latest_bal = 150.0;
  EXPECT_DOUBLE_EQ(d.ref(true), 20.0);
}

TEST(ReferencedWritedowns, ABlockAloneInItsClassTakesItsShareOfTheClassMember) {
  RefDeal d;
  block &member = d.paid_block(d.tranches[0], 0.0, 0.0, 200.0);
  blkp member_blocks[] = {&member};
  cmo_class sub, top;
  sub.class_nblocks = 1;
  sub.class_vblocks = member_blocks;
  cmo_class *subs[] = {&sub};
  top.class_nsub = 1;
  top.class_vsub = subs;
  d.b3.blk_classp = &top;
  EXPECT_DOUBLE_EQ(d.ref(true), 20.0 * 50.0 / 200.0);
  // A member without a balance leaves the amount whole.
  member.blk_curbal = 0.0;
  EXPECT_DOUBLE_EQ(d.ref(true), 20.0);
  top.class_vsub = nullptr;
  sub.class_vblocks = nullptr;
}

TEST(ReferencedWritedowns, ABadReferenceIsRefused) {
  RefDeal d;
  d.referrer().t_ref_trno = 7;
  TakingTrap trap(&d.deal);
  EXPECT_DOUBLE_EQ(d.ref(true), 0.0);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_NE(trap.messages[0].find("7"), std::string::npos);
}

// Tranches 1 and 2 reference each other: the chain is cut with a message instead of being
// followed for ever.
TEST(ReferencedWritedowns, AReferenceCycleIsCut) {
  for (bool unrealized : {true, false}) {
    RefDeal d;
    d.tranches[1].t_ref_trno = 2;
    TakingTrap trap(&d.deal);
    d.ref(unrealized);
    ASSERT_FALSE(trap.messages.empty()) << unrealized;
    EXPECT_NE(trap.messages[0].find("comes back to a tranche it passed"), std::string::npos);
  }
}

// Tranche 2 references tranche 1 of a child deal whose periods run two ahead (its period 5 is
// the parent's period 3); the child's stored record of period 5 shows 30 and 12.
struct ChildRefDeal : RefDeal {
  PostingDeal child;
  ChildRefDeal() {
    deal.clock.curper_anchor_date = 20200125;
    child.deal.clock.curper_anchor_date = 20191125;
    referrer().t_ref_child = &child.deal;
    child.want_all_built();
    child.build(3, kLastPer);
    double *rec = child.deal.store.dskio_rec;
    rec[DSKIOFLD_UNREALIZED_WRITEDOWNACCUM] = 30.0;
    rec[DSKIOFLD_IMPLIED_WRITEDOWN] = 12.0;
    child.deal.curper = 5;
    wr_one_tranche_per(&child.deal, &child.tranches[1], 0.0, 0.0, 0.0, 0.0);
    // The child's own tranche 1 has blocks of its own writedowns (4).
    cm_block_wd(&child.deal, &child.paid_block(child.tranches[1], 0.0, 0.0, 100.0)).unreal_wd = 4.0;
  }
};

TEST(ReferencedWritedowns, AChildDealsTrancheIsReadFromItsStoreAfterCollateralPeriod0) {
  ChildRefDeal d;
  ASSERT_EQ(cmo_diff_curper_to_child(&d.deal, &d.child.deal), 2);
  EXPECT_DOUBLE_EQ(d.ref(true), 30.0);
  EXPECT_DOUBLE_EQ(d.ref(false), 12.0);
  d.referrer().t_ref_scale = 1; // the child's tranche starts at 100, this one at 50
  EXPECT_DOUBLE_EQ(d.ref(true), 15.0);
  // In collateral period 0 the child's tranche is computed, not read.
  d.referrer().t_ref_scale = 0;
  d.deal.clock.collatper = 0;
  EXPECT_DOUBLE_EQ(d.ref(true), 4.0);
}

} // namespace
