// A block's unrealized writedown from its credit support and its change; class and combine-class
// writedowns from their blocks; writedowns carried through exchanges and kept as the latest.
#include <gtest/gtest.h>

#include <memory>

#include "deal/items/exchanges.h"
#include "payment/credit/credsupp_state.h"
#include "payment/posting/posting_fixture.h"
#include "payment/writedowns/unrealized_updates.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Tranche 1 with one block of balance 100 that carries unrealized writedowns; the credit model
// has a record for every block.
struct AuwDeal : PostingDeal {
  block &b = paid_block(tranches[1], 0.0, 0.0, 100.0);
  AuwDeal() {
    // record() indexes this vector by blk_no without a check, so it must be sized before a test
    // asks for a record; 8 entries cover block numbers 0 to 7.
    deal.credit_model.blocks.resize(8);
    wd().uwd_on = 1;
  }
  // Without an argument this is the state of the fixture's own block b; tests with more blocks
  // pass the address of the one they mean.
  cm_block_writedown &wd(const block *k = nullptr) { return cm_block_wd(&deal, k ? k : &b); }
  cmo_credsupp &record(int32_t slot) { return deal.credit_model.blocks[b.blk_no].own[slot]; }
};

// The base of the change depends on run_per. In periods 0 and 1 it is blk_auw, so 50 - 30 = 20; in
// period 3 it is the amount already stored, and the difference is added to the earlier change: 5 +
// (50 - 40) = 15.
TEST(UnrealizedUpdates, TheChangeIsMeasuredAgainstTheLatestUpdateThenPeriodByPeriod) {
  struct Case {
    int32_t run_per;
    double latest, cur_before, change_before;
    uint8_t insured;
    double wd_period, pik, amount, change, reported;
    const char *why;
  } cases[] = {
      {0, 30.0, 0.0, 0.0, 0, 0.0, 0.0, 50.0, 20.0, 20.0, "first period: against the update's 30"},
      {1, 30.0, 0.0, 0.0, 1, 0.0, 0.0, 50.0, 50.0, 50.0, "insured as of the update: all of it"},
      {3, 30.0, 40.0, 5.0, 0, 0.0, 0.0, 50.0, 15.0, 15.0, "later periods accumulate"},
      {0, 50.0, 0.0, 0.0, 0, 0.0, 0.0, 50.00004, 0.0, 0.0, "a change below 5e-05 is none"},
      {0, 30.0, 0.0, 0.0, 0, 8.0, 3.0, 50.0, 20.0, 25.0, "reported: plus the writedown net of PIK"},
  };
  for (const Case &c : cases) {
    AuwDeal d;
    d.deal.clock.run_per = c.run_per;
    d.b.blk_auw = c.latest;
    d.b.blk_wd_period = c.wd_period;
    // The flag sits in the latest-update record, not the current one. When it is set, the 30 in
    // blk_auw is not subtracted and the whole 50 counts as change.
    d.record(CMO_CS_SLOT_LATEST).cs_fully_insured = c.insured;
    d.wd().unreal_wd = c.cur_before;
    d.wd().unreal_wd_change = c.change_before;
    cm_update_blk_unrealized_writedown(&d.deal, &d.b, c.amount, c.pik);
    // The amount is stored as given even when the change is too small to count: 50.00004 stays
    // 50.00004 while its change of 0.00004 becomes 0.
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd, c.amount) << c.why;
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd_change, c.change) << c.why;
    // The reported change adds the period's writedown less PIK to the change: 20 + 8 - 3 = 25 in
    // the last case, and just the change where both are 0.
    EXPECT_DOUBLE_EQ(d.wd().auw_change_rep, c.reported) << c.why;
  }
}

// Both latest amounts are set to different values so that the result tells which one was the base:
// 50 - 45 = 5 with the group-directed amount, where blk_auw would have given 20.
TEST(UnrealizedUpdates, AChildDealOfAGroupDirectedTopMeasuresAgainstTheGroupDirectedAmount) {
  AuwDeal d;
  PostingDeal top;
  top.deal.settings.group_directed_child_implied_writedown = 1;
  d.deal.parent = &top.deal;
  d.b.blk_auw = 30.0;
  d.b.blk_auw_grp_latest = 45.0;
  cm_update_blk_unrealized_writedown(&d.deal, &d.b, 50.0, 0.0);
  EXPECT_DOUBLE_EQ(d.wd().unreal_wd_change, 5.0);
  // top is declared after d and is therefore destroyed first; the link is cleared while top still
  // exists, so d never holds a pointer to a dead parent.
  d.deal.parent = nullptr;
}

// The writedown is the negated support, limited to the range from 0 to the balance of 100: -30
// gives 30, -150 gives 100, and 0.0004 is too small to count. The group-directed amount obeys the
// same limits when it has a record of its own.
TEST(UnrealizedUpdates, ANegativeSupportIsTheWritedownUpToTheBalance) {
  struct Case {
    double own, grp;
    bool with_grp;
    double cur, grp_wd;
    const char *why;
  } cases[] = {
      {-30.0, 0.0, false, 30.0, 30.0, "minus the support; the group-directed one follows"},
      {-0.0004, 0.0, false, 0.0, 0.0, "no shortfall below 0.0005"},
      {25.0, 0.0, false, 0.0, 0.0, "a positive support"},
      {-150.0, 0.0, false, 100.0, 100.0, "at most the balance"},
      {-30.0, -20.0, true, 30.0, 20.0, "the group-directed record measures its own"},
      {-30.0, -150.0, true, 30.0, 100.0, "also up to the balance"},
      {-30.0, -0.0001, true, 30.0, 0.0, "and not below 0.0005"},
  };
  for (const Case &c : cases) {
    AuwDeal d;
    d.record(CMO_CS_SLOT_CURRENT).cs_orig = c.own;
    cmo_credsupp G;
    G.cs_orig = c.grp;
    // A null group-directed record makes auw_grp repeat the block's own result; passing G measures
    // it separately, so -30 and -20 give 30 and 20.
    calc_unrealized_writedown(&d.deal, &d.b, &d.record(CMO_CS_SLOT_CURRENT), c.with_grp ? &G : nullptr,
                              0, 0, 0.0);
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd, c.cur) << c.why;
    EXPECT_DOUBLE_EQ(d.wd().auw_grp, c.grp_wd) << c.why;
  }
}

// In mode 0 an insured block that has no writedown yet stays at 0 in spite of its support of -30.
// The latest-update mode does record the 30, but shows no change for it.
TEST(UnrealizedUpdates, AnInsuredBlockWithoutWritedownStaysWithoutOne) {
  for (int32_t mode : {int32_t{0}, int32_t{CMO_UWD_MODE_LATEST}}) {
    AuwDeal d;
    // A left-over value is planted here so that the 0 expected below proves the reported change is
    // cleared in both modes, not merely left untouched.
    d.wd().auw_change_rep = 9.0;
    cmo_credsupp &R = d.record(CMO_CS_SLOT_CURRENT);
    R.cs_orig = -30.0;
    R.cs_fully_insured = 1;
    calc_unrealized_writedown(&d.deal, &d.b, &R, nullptr, mode, 0, 0.0);
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd, mode == CMO_UWD_MODE_LATEST ? 30.0 : 0.0) << mode;
    EXPECT_DOUBLE_EQ(d.wd().auw_change_rep, 0.0) << mode;
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd_change, 0.0) << mode;
  }
}

TEST(UnrealizedUpdates, ABlockWithoutUnrealizedWritedownsIsLeftAlone) {
  AuwDeal d;
  // This undoes the fixture's switch. With it on, the same support of -30 would give 30, as the
  // table of negative supports shows.
  d.wd().uwd_on = 0;
  d.record(CMO_CS_SLOT_CURRENT).cs_orig = -30.0;
  calc_unrealized_writedown(&d.deal, &d.b, &d.record(CMO_CS_SLOT_CURRENT), nullptr, 0, 0, 0.0);
  EXPECT_DOUBLE_EQ(d.wd().unreal_wd, 0.0);
}

// Accumulated interest shortfall of 40 counts as part of the balance of 100 here, so the cap is
// 100 - 40 = 60 and the shortfall of 90 is cut to it. In the original mode the cap stays 100 and
// the 90 passes whole.
TEST(UnrealizedUpdates, APikBlockIsCappedAtItsBalanceNetOfPik) {
  AuwDeal d;
  cmo_class pik;
  pik.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = 4; // AS_BALANCE
  d.b.blk_classp = &pik;
  d.b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 40.0;
  d.record(CMO_CS_SLOT_CURRENT).cs_orig = -90.0;
  calc_unrealized_writedown(&d.deal, &d.b, &d.record(CMO_CS_SLOT_CURRENT), nullptr, 0, 0, 0.0);
  EXPECT_DOUBLE_EQ(d.wd().unreal_wd, 60.0);
  // The original computation keeps the PIK amount in.
  calc_unrealized_writedown(&d.deal, &d.b, &d.record(CMO_CS_SLOT_CURRENT), nullptr,
                            CMO_UWD_MODE_ORIGINAL, 0, 0.0);
  EXPECT_DOUBLE_EQ(d.wd().unreal_wd, 90.0);
  // The class is a local declared after d, so it is destroyed first; the block must let go of it
  // before that.
  d.b.blk_classp = nullptr;
}

// A class of several blocks hands each block its part of the class's support by balance; the
// group-directed amount is nothing while the class's support-basis group still has subordinate
// blocks outstanding.
TEST(UnrealizedUpdates, AClassOfSeveralBlocksGivesEachItsBalanceShare) {
  struct Case {
    double group_subord;
    double own, grp;
    const char *why;
  } cases[] = {
      {0.0, 80.0 * 100.0 / 400.0, 40.0 * 100.0 / 400.0, "a quarter of the class balance"},
      {0.0004, 20.0, 10.0, "subordinate balance below 0.0005 counts as none"},
      {5.0, 20.0, 0.0, "subordinate blocks left: no group-directed writedown"},
  };
  for (const Case &c : cases) {
    AuwDeal d;
    cmo_class k;
    // More than one block in the class is what brings in the sharing; only the count and the class
    // balance are set, and no block list is needed for it.
    k.class_nblocks = 2;
    k.class_curbal = 400.0;
    k.class_support_basis_group = 1;
    d.b.blk_classp = &k;
    // The index matches class_support_basis_group above, so this is the balance that decides about
    // the group-directed amount. The block's own share of 20 does not depend on it.
    cm_group_cs(&d.deal, 1).grp_subord_bal_cur = c.group_subord;
    // The 80 would fit under the block's balance of 100, so the expected 80 x 100 / 400 = 20 can
    // come only from the share and not from the cap.
    d.record(CMO_CS_SLOT_CURRENT).cs_orig = -80.0;
    cmo_credsupp G;
    G.cs_orig = -40.0;
    calc_unrealized_writedown(&d.deal, &d.b, &d.record(CMO_CS_SLOT_CURRENT), &G, 0, 0, 0.0);
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd, c.own) << c.why;
    EXPECT_DOUBLE_EQ(d.wd().auw_grp, c.grp) << c.why;
    d.b.blk_classp = nullptr;
  }
}

// The running change continues only if the support was run in the current period, 5. Then 25 + (30
// - 12) = 43; with a support run of period 4 the 25 is dropped first and 18 remains. In run period
// 1 neither the 25 nor the 12 matters.
TEST(UnrealizedUpdates, TheHandOffStartsTheChangesAgainAndLeavesCombinedBlocksToTheirClass) {
  struct Case {
    int32_t run_per, credsupp_per;
    bool combined;
    double cur, change;
    const char *why;
  } cases[] = {
      {3, 5, false, 30.0, 25.0 + 30.0 - 12.0, "support run this period: the change goes on"},
      {3, 4, false, 30.0, 30.0 - 12.0, "an older support run: the change starts from 0"},
      {1, 5, false, 30.0, 30.0, "the first periods: against the latest update (0)"},
      {3, 5, true, 0.0, 25.0 - 12.0, "a combined class's block takes none of its own"},
  };
  for (const Case &c : cases) {
    AuwDeal d;
    d.deal.curper = 5;
    d.deal.clock.run_per = c.run_per;
    // All three amounts start non-zero, so a result of 0 shows that the hand-off wrote it. The 9
    // in auw_grp must end as 30, or as 0 for a combined block.
    d.wd().unreal_wd = 12.0, d.wd().unreal_wd_change = 25.0, d.wd().auw_grp = 9.0;
    cmo_class own, combine;
    combine.class_ncombine = 1;
    // For a block whose class is combined into another, the hand-off sets the amount to 0 in place
    // of 30, and the change moves with it: 25 + (0 - 12) = 13.
    own.class_combined_into = c.combined ? &combine : nullptr;
    d.b.blk_classp = &own;
    d.record(CMO_CS_SLOT_CURRENT).cs_orig = -30.0;
    cm_handoff_unrealized_writedown(&d.deal, &d.b, &d.record(CMO_CS_SLOT_CURRENT), nullptr, 0, 0,
                                    0.0, c.credsupp_per);
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd, c.cur) << c.why;
    EXPECT_DOUBLE_EQ(d.wd().unreal_wd_change, c.change) << c.why;
    EXPECT_DOUBLE_EQ(d.wd().auw_grp, c.combined ? 0.0 : 30.0) << c.why;
    d.b.blk_classp = nullptr;
  }
}

TEST(UnrealizedUpdates, AClassSumsItsBlocksByShareAndItsSubclasses) {
  AuwDeal d;
  block &b2 = d.paid_block(d.tranches[1], 0.0, 0.0, 100.0);
  block &b3 = d.paid_block(d.tranches[1], 0.0, 0.0, 100.0);
  d.wd().unreal_wd = 10.0, d.wd().auw_grp = 1.0;
  d.wd(&b2).unreal_wd = 20.0, d.wd(&b2).auw_grp = 2.0;
  d.wd(&b3).unreal_wd = 40.0, d.wd(&b3).auw_grp = 4.0;
  blkp first_blocks[] = {&d.b, &b2};
  // The shares run parallel to first_blocks: all of b and half of b2. The second class has no
  // share list, and its block b3 counts whole.
  double shares[] = {1.0, 0.5};
  blkp second_blocks[] = {&b3};
  cmo_class first, second, parent;
  first.class_nblocks = 2, first.class_vblocks = first_blocks, first.class_vmember_pct = shares;
  second.class_nblocks = 1, second.class_vblocks = second_blocks;
  cmo_class *subs[] = {&first, &second};
  parent.class_nsub = 2, parent.class_vsub = subs;
  // The last argument chooses the amount: 0 sums unreal_wd, 10 + 10 = 20, and 1 sums auw_grp, 1 +
  // 1 = 2.
  EXPECT_DOUBLE_EQ(cm_get_class_auw(&d.deal, &first, 0), 10.0 + 0.5 * 20.0);
  EXPECT_DOUBLE_EQ(cm_get_class_auw(&d.deal, &first, 1), 1.0 + 0.5 * 2.0);
  // The parent has no blocks of its own; its 60 is the first subclass's 20 plus the second's 40.
  EXPECT_DOUBLE_EQ(cm_get_class_auw(&d.deal, &parent, 0), 10.0 + 0.5 * 20.0 + 40.0);
  // The classes only borrow these local arrays, so the pointers are cleared before the classes are
  // destroyed.
  first.class_vblocks = second.class_vblocks = nullptr;
  first.class_vmember_pct = nullptr;
  parent.class_vsub = nullptr;
}

// The combine class spreads its members' writedowns (0.5 of the member's 10) over its own
// block; the group-directed amount agrees within 1.0, so the block takes it as its own.
TEST(UnrealizedUpdates, ACombineClassSpreadsItsMembersWritedownsOverItsBlocks) {
  // At half the member's quantity the group-directed amounts become 5, 5.25 and 15, against an own
  // amount of 5. The first two are close enough to be replaced by the 5; the last is not.
  for (double member_grp : {10.0, 10.5, 30.0}) {
    AuwDeal d;
    block &own = d.paid_block(d.tranches[2], 0.0, 0.0, 100.0);
    // The fixture's constructor switches on block b alone, so a further block that is to receive a
    // writedown needs its own switch.
    d.wd(&own).uwd_on = 1;
    d.wd().unreal_wd = 10.0;
    d.wd().auw_grp = member_grp;
    blkp member_blocks[] = {&d.b};
    blkp own_blocks[] = {&own};
    cmo_class member, combine;
    member.class_nblocks = 1, member.class_vblocks = member_blocks;
    combine.class_nblocks = 1, combine.class_vblocks = own_blocks;
    combine.class_curbal = 100.0;
    combine.class_writedown_prorata_basis = 1;
    cmo_class *combined[] = {&member};
    double qty[] = {0.5};
    combine.class_ncombine = 1, combine.class_vcombine = combined, combine.class_vcombine_pct = qty;
    // The trap has to exist before the call to catch its messages; the run is expected to raise
    // none.
    TakingTrap trap(&d.deal);
    cm_calc_combine_class_unrealized_writedown(&d.deal, &combine);
    EXPECT_EQ(trap.messages, std::vector<std::string>{}) << member_grp;
    EXPECT_DOUBLE_EQ(d.wd(&own).unreal_wd, 5.0) << member_grp;
    if (member_grp < 20.0) EXPECT_DOUBLE_EQ(d.wd(&own).auw_grp, 5.0) << "within 1.0: its own";
    else EXPECT_DOUBLE_EQ(d.wd(&own).implied_wd, 15.0) << "measured again group-directed";
    // Spreading the writedowns must leave the block's balance as it was.
    EXPECT_DOUBLE_EQ(own.blk_curbal, 100.0) << member_grp;
    member.class_vblocks = combine.class_vblocks = nullptr;
    combine.class_vcombine = nullptr;
    combine.class_vcombine_pct = nullptr;
  }
}

// An exchange of `quantity` of tranche 1 for tranche 2, whose one block holds 50 of its
// balance `result_bal`.
struct ExchangeDeal : AuwDeal {
  block &result = paid_block(tranches[2], 0.0, 0.0, 50.0);
  cmo_exchange x;
  ExchangeDeal(double quantity, double result_bal) {
    tranches[2].t_bal = result_bal;
    // The right side names the component given up, tranche 1, with its quantity; the left side
    // names the result, tranche 2. Writedowns flow from right to left.
    x.xd_vright = {1};
    x.xd_vright_share = {quantity};
    x.xd_vleft = {2};
    x.xd_vleft_share = {1.0};
    deal.pseudo.cmo_exchange_list = &x;
  }
  // x is a member of this struct and is destroyed before the base that holds deal, so the list
  // pointer is cleared first.
  ~ExchangeDeal() { deal.pseudo.cmo_exchange_list = nullptr; }
};

// The factor is 50 / 200 x 2 = 0.5, so the component's 10, 4 and 6 arrive at the result block as
// 5, 2 and 3 in both modes.
TEST(UnrealizedUpdates, ExchangeResultsTakeTheComponentsWritedownsByBalance) {
  for (int32_t mode : {int32_t{0}, int32_t{CMO_UWD_MODE_LATEST}}) {
    ExchangeDeal d(2.0, 200.0);
    block &result = d.result;
    d.wd().unreal_wd = 10.0, d.wd().unreal_wd_change = 4.0, d.wd().auw_change_rep = 6.0;
    d.wd().auw_grp = 7.0;
    cm_finish_unrealized_writedowns(&d.deal, mode);
    const double f = 1.0 / 200.0 * 50.0 * 2.0; // the result block's share of the components'
    EXPECT_DOUBLE_EQ(d.wd(&result).unreal_wd, f * 10.0) << mode;
    EXPECT_DOUBLE_EQ(d.wd(&result).unreal_wd_change, f * 4.0) << mode;
    EXPECT_DOUBLE_EQ(d.wd(&result).auw_change_rep, f * 6.0) << mode;
    // The latest-update mode keeps every block's amounts as its latest ones.
    EXPECT_DOUBLE_EQ(d.b.blk_auw, mode == CMO_UWD_MODE_LATEST ? 10.0 : 0.0) << mode;
    EXPECT_DOUBLE_EQ(d.b.blk_auw_grp_latest,
                     mode == CMO_UWD_MODE_LATEST ? 7.0 : 0.0)
        << mode;
    // The result block's latest amount is the 5 it has just received, so the exchange must be
    // worked out before the amounts are kept.
    EXPECT_DOUBLE_EQ(result.blk_auw, mode == CMO_UWD_MODE_LATEST ? f * 10.0 : 0.0) << mode;
  }
}

// Here the factor is 50 / 50 x 1 = 1, so the component's 10 would arrive whole. The insured flag
// in the current record holds it at 0 in mode 0, while the original mode lets it through.
TEST(UnrealizedUpdates, AnInsuredResultBlockTakesNoneOutsideTheOriginalAndLatestModes) {
  ExchangeDeal d(1.0, 50.0);
  d.deal.credit_model.blocks[d.result.blk_no].own[CMO_CS_SLOT_CURRENT].cs_fully_insured = 1;
  d.wd().unreal_wd = 10.0;
  // Both modes run on the same deal, with mode 0 first, so the 10 of the second pass cannot be
  // left over from the first.
  for (int32_t mode : {int32_t{0}, int32_t{CMO_UWD_MODE_ORIGINAL}}) {
    cm_finish_unrealized_writedowns(&d.deal, mode);
    EXPECT_DOUBLE_EQ(d.wd(&d.result).unreal_wd, mode == 0 ? 0.0 : 10.0) << mode;
  }
}

} // namespace
