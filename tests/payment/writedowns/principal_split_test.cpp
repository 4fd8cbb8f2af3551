// The scheduled and unscheduled split of a block's principal by its class's share of scheduled
// principal, and the scheduled numerator of a combined class.
#include <gtest/gtest.h>

#include "collateral/groups/coll_queries.h"
#include "payment/posting/posting_fixture.h"
#include "payment/writedowns/principal_split.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Splits a block's principal into scheduled and unscheduled parts by the ratio its class shows.
// The fixture ties one block that was paid 100 to the first of four classes, plain() sets a
// class's scheduled amount, principal paid and allocation method, and split() runs the calculation
// and returns the messages raised. The tests change the total behind the ratio, pass through a
// dummy class, weigh the members of a combined class, and end with a full posting that writes the
// split into the tranche record.
struct SplitDeal : PostingDeal {
  cmo_class cls[4];
  block &b = paid_block(tranches[1], 100.0, 0.0, 900.0);

  SplitDeal() {
    for (int i = 0; i < 4; ++i) cls[i].class_no = i + 1;
    b.blk_classp = &cls[0];
    // The class's rules allocated 30 of scheduled principal; its blocks were paid 100.
    plain(cls[0], 30.0, 100.0);
  }
  // The class arrays set by the tests are their own locals. The pointers are dropped here, before
  // the class members are destroyed.
  ~SplitDeal() {
    for (cmo_class &c : cls) c.class_vcombine = nullptr, c.class_vcombine_pct = nullptr,
                             c.class_vblocks = nullptr;
  }
  // The principal paid is written through the reference that cm_class_prin_paid returns, so a test
  // can set it again later the same way.
  void plain(cmo_class &c, double sched, double paid, uint8_t method = 1) {
    c.class_period.class_coll_p_alloc_item[CMO_COLL_P_SCHEDULED] = sched;
    c.class_princ_short_alloc = method;
    cm_class_prin_paid(&deal, &c) = paid;
  }
  // The check level is set before the call because it decides whether an unknown method is
  // reported.
  std::vector<std::string> split(trp t, double *s, double *u, int32_t level = 0) {
    cm_thread_get_cmoerrp(&deal)->errchk_level = level;
    TakingTrap trap(&deal, true);
    cm_calc_blk_sched_unsched(&deal, t, &b, s, u);
    return trap.messages;
  }
};

TEST(PrincipalSplit, TheClassShareOfScheduledPrincipalSplitsTheBlock) {
  struct Case {
    bool with_tranche;
    int8_t kind;
    uint8_t no_paydown;
    double accrual, sched, unsched;
    const char *why;
  } cases[] = {
      {false, 0, 0, 0.0, 30.0, 70.0, "30 scheduled of 100 total"},
      {true, 0, 0, 10.0, 27.0, 63.0, "a tranche given: the accrued principal is left out"},
      {false, 0, 0, 10.0, 30.0, 70.0, "no tranche: the accrual stays in"},
      {true, CMO_TK_CLASS, 0, 10.0, 30.0, 70.0, "a class tranche keeps the accrual"},
      {true, 0, 1, 10.0, 30.0, 70.0, "so does a run where the collateral never pays down"},
  };
  // With the accrual left out, 100 - 10 = 90 is split at 30 of 100, giving 27 and 63. Without a
  // tranche, the same accrual leaves 30 and 70.
  for (const Case &c : cases) {
    SplitDeal d;
    d.tranches[1].t_kind = c.kind;
    d.switches().no_collat_paydown = c.no_paydown;
    d.b.blk_accrual = c.accrual;
    // Starting at -1 shows that both results are written, even where the expected value is 0.
    double s = -1.0, u = -1.0;
    EXPECT_EQ(d.split(c.with_tranche ? &d.tranches[1] : nullptr, &s, &u), std::vector<std::string>{});
    EXPECT_DOUBLE_EQ(s, c.sched) << c.why;
    EXPECT_DOUBLE_EQ(u, c.unsched) << c.why;
  }
}

TEST(PrincipalSplit, TheTotalFollowsTheAllocationMethod) {
  struct Case {
    uint8_t method;
    double sched, paid, entitled, block_paid, s, u;
    const char *why;
  } cases[] = {
      {1, 30.0, 100.0, 60.0, 100.0, 30.0, 70.0, "UNSCHED: the class's principal paid"},
      {3, 30.0, 100.0, 60.0, 100.0, 30.0, 70.0, "other methods as UNSCHED"},
      {2, 30.0, 100.0, 60.0, 100.0, 50.0, 50.0, "PRORATA: the class's entitlement"},
      {1, 120.0, 100.0, 0.0, 100.0, 100.0, 0.0, "scheduled above the total counts as the total"},
      {1, 30.0, 0.0, 0.0, 100.0, 0.0, 100.0, "a class that paid nothing: the block's is unscheduled"},
      {1, 30.0, 0.0, 0.0, 0.0004, 0.0, 0.0, "nothing paid at all"},
  };
  // Under method 2 the ratio is 30 / 60, so half of the block's 100 is scheduled. A scheduled 120
  // against a total of 100 is held to the total, so the unscheduled part cannot go negative.
  for (const Case &c : cases) {
    SplitDeal d;
    d.plain(d.cls[0], c.sched, c.paid, c.method);
    d.cls[0].class_pay.class_alloc_princ_sum = c.entitled;
    d.b.blk_prin_paid = c.block_paid;
    double s = -1.0, u = -1.0;
    d.split(nullptr, &s, &u);
    EXPECT_DOUBLE_EQ(s, c.s) << c.why;
    EXPECT_DOUBLE_EQ(u, c.u) << c.why;
  }
}

TEST(PrincipalSplit, AClassWithoutMethodIsReportedAndUsesItsEntitlement) {
  SplitDeal d;
  // Method 0 still yields a split: 30 of the entitlement of 60 makes 50 of the block's 100. The
  // check level affects only the message.
  d.plain(d.cls[0], 30.0, 100.0, 0);
  d.cls[0].class_pay.class_alloc_princ_sum = 60.0;
  double s = 0.0, u = 0.0;
  EXPECT_EQ(d.split(nullptr, &s, &u, CMO_ERRCHK_SERIOUS),
            std::vector<std::string>{"PAY_TRANCHES: class_princ_short_alloc unknown!"});
  EXPECT_DOUBLE_EQ(s, 50.0);
  EXPECT_EQ(d.split(nullptr, &s, &u, CMO_ERRCHK_FATAL), std::vector<std::string>{})
      << "below level 1 it is not checked";
}

TEST(PrincipalSplit, ADummyClassPassesToItsParent) {
  SplitDeal d;
  d.cls[1].class_role_bits = CMO_CLASS_DUMMY;
  d.cls[1].class_parent = &d.cls[0];
  // By its own figures the dummy class would be fully scheduled and give 100, so a result of 30
  // can only come from the parent.
  d.plain(d.cls[1], 100.0, 100.0);
  d.b.blk_classp = &d.cls[1];
  double s = 0.0, u = 0.0;
  d.split(nullptr, &s, &u);
  EXPECT_DOUBLE_EQ(s, 30.0) << "the parent's share";
}

// Members M1 (paid 100, 30 scheduled) and M2 (paid 40, all scheduled, weight 0.5) of a combined
// class that paid 120: scheduled 30 + 0.5 x 40 = 50 of 30 + 20 + 70 = 120, so 50 of its 120.
TEST(PrincipalSplit, ACombinedClassWeighsItsMembersSplits) {
  SplitDeal d;
  block &b2 = d.paid_block(d.tranches[2], 40.0, 0.0, 60.0);
  block &b3 = d.paid_block(d.tranches[2], 60.0, 0.0, 40.0);
  b2.blk_classp = &d.cls[1];
  d.plain(d.cls[1], 40.0, 40.0);
  blkp m1_blocks[] = {&d.b}, m2_blocks[] = {&b2};
  // Each member gets its block list as well as its amounts, with the paid amounts matching those
  // blocks: 100 for the first and 40 for the second.
  d.cls[0].class_vblocks = m1_blocks;
  d.cls[0].class_nblocks = 1;
  d.cls[1].class_vblocks = m2_blocks;
  d.cls[1].class_nblocks = 1;
  cmo_class *members[] = {&d.cls[0], &d.cls[1]};
  double weights[] = {1.0, 0.5};
  cmo_class &comb = d.cls[2];
  comb.class_vcombine = members;
  comb.class_ncombine = 2;
  comb.class_vcombine_pct = weights;
  cm_class_prin_paid(&d.deal, &comb) = 120.0;
  EXPECT_DOUBLE_EQ(cm_calc_combine_class_sched_numerator(&d.deal, &comb), 50.0);
  // This block holds 60 of the combined class's 120, so it takes half of each part: 25 scheduled
  // and 35 unscheduled.
  b3.blk_classp = &comb;
  double s = 0.0, u = 0.0;
  cm_calc_blk_sched_unsched(&d.deal, nullptr, &b3, &s, &u);
  EXPECT_DOUBLE_EQ(s, 60.0 * 50.0 / 120.0);
  EXPECT_DOUBLE_EQ(u, 60.0 * 70.0 / 120.0);
  // A combined class that paid next to nothing has a numerator of 0, although its members still
  // carry scheduled principal.
  cm_class_prin_paid(&d.deal, &comb) = 0.00004;
  EXPECT_DOUBLE_EQ(cm_calc_combine_class_sched_numerator(&d.deal, &comb), 0.0);
}

// The posting adds each block's split by its principal share to fields 4 and 12, and sets the
// classes' principal paid from their blocks.
TEST(PrincipalSplit, ThePostingShowsTheSplitByThePrincipalShare) {
  SplitDeal d;
  d.want_all();
  d.build(3, PostingDeal::kLastPer);
  // The tranche holds half of the block, so the 30 and 70 reach its record as 15 and 35.
  d.tranches[1].t_blocks->prin_share = 0.5;
  blkp vb[] = {&d.b};
  d.cls[0].class_vblocks = vb;
  d.cls[0].class_nblocks = 1;
  // The class has to be in the deal's list, with its block attached, for the posting to set its
  // principal paid.
  d.deal.items.cmo_classp_list = &d.cls[0];
  d.deal.items.cmo_nclasses = 1;
  const std::vector<std::string> messages = d.post(nullptr, 0);
  // The list points into the fixture's own class array, so it is detached before the fixture goes
  // away.
  d.deal.items.cmo_classp_list = nullptr;
  EXPECT_DOUBLE_EQ(cm_class_prin_paid(&d.deal, &d.cls[0]), 100.0) << "from its block";
  const std::vector<double> rec = d.stored(1, 3);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_SCHEDPRINCIPAL], 30.0 * 0.5);
  EXPECT_DOUBLE_EQ(rec[DSKIOFLD_UNSCHEDPRINCIPAL], 70.0 * 0.5);
  // The posting is expected to raise no message; each one that does appear is reported as its own
  // failure, after the amounts have been checked.
  for (const std::string &m : messages) ADD_FAILURE() << m;
}

} // namespace
