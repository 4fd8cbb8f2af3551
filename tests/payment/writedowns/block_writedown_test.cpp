// Writing blocks down: what a write-off takes from the balance and books as the block's
// writedown, which blocks take writedowns, the measuring modes, the realized part of an
// unrealized writedown, and the write-off of the posting when a credit-model deal's collateral
// is gone.
#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "payment/posting/posting_fixture.h"
#include "payment/writedowns/block_writedown.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Checks the write-off of a single block carrying a balance of 100, called directly in most tests
// and reached through a whole posting in the last. Each case builds a fresh deal, because
// balances, flags and writedown records would otherwise carry over into the next one. The amount
// goes in by pointer and comes back as what the block did not take, so the tests compare three
// things: the block's own fields, its record from cm_block_wd and the returned amount. Calls run
// inside taking(), which sets the error-check level before the trap is placed and hands back the
// messages the trap gathered.
struct WritedownDeal : PostingDeal {
  block &b = paid_block(tranches[1], 0.0, 0.0, 100.0);

  // Runs the body with every fatal error taken at the error-check level; the messages.
  template <class F> std::vector<std::string> taking(F &&body, int32_t level = 0) {
    cm_thread_get_cmoerrp(&deal)->errchk_level = level;
    TakingTrap trap(&deal, true);
    body();
    return trap.messages;
  }
};

TEST(BlockWritedown, TakesAtMostTheBalanceAndHandsBackTheRest) {
  struct Case {
    double amount, balance_after, amount_after;
    const char *why;
  } cases[] = {
      {30.0, 70.0, 0.0, "a part of the balance"},
      {150.0, 0.0, 50.0, "more than the balance: the block ends at exactly 0, the excess returns"},
      {0.00004, 100.0 - 0.00004, 0.0, "below 5e-05 the balance falls but nothing is booked"},
  };
  for (const Case &c : cases) {
    WritedownDeal d;
    // A copy, since the call overwrites the amount with the rest while the case's own figure is
    // still needed below.
    double amount = c.amount;
    EXPECT_EQ(d.taking([&] { cm_writedown_block(&d.deal, &d.b, &amount, CMO_WD_WRITE); }),
              std::vector<std::string>{});
    const cm_block_writedown &w = cm_block_wd(&d.deal, &d.b);
    // The 5e-05 threshold applies to what was really taken, not to what was asked for: 150 asked
    // with 50 returned books 100, while 0.00004 taken books 0.
    const double booked = c.amount - c.amount_after >= 5e-05 ? c.amount - c.amount_after : 0.0;
    EXPECT_DOUBLE_EQ(d.b.blk_curbal, c.balance_after) << c.why;
    EXPECT_DOUBLE_EQ(amount, c.amount_after) << c.why;
    // Unlike the booked fields, liquidated counts even a take below the threshold, so it matches
    // the fall in the balance.
    EXPECT_DOUBLE_EQ(w.liquidated, c.amount - c.amount_after) << c.why;
    EXPECT_DOUBLE_EQ(d.b.blk_wd_period, booked) << c.why;
    EXPECT_DOUBLE_EQ(d.b.blk_writedown, booked) << c.why;
    EXPECT_DOUBLE_EQ(w.wd_accum2, booked) << c.why;
    EXPECT_DOUBLE_EQ(w.credit_prin, 0.0) << "no credit enhancement paid any of it";
    EXPECT_EQ(d.b.blk_wd_flags & 1, booked > 0.0 ? 1 : 0) << c.why;
  }
}

TEST(BlockWritedown, OnlyBlocksThatTakeWritedownsAreWrittenDown) {
  struct Case {
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*mark)(block &);
    bool takes;
    const char *why;
  } cases[] = {
      {[](block &) {}, true, "a principal-paying block"},
      {[](block &b) { b.blk_notional = 1; }, false, "a notional block"},
      {[](block &b) { b.blk_no_writedown = 1; }, false, "a block under NO_WRITEDOWN"},
      {[](block &b) { b.blk_pseudo = 1; }, false, "a block of a pseudo tranche"},
      {[](block &b) { b.blk_pseudo = 1, b.blk_tr_kind = CMO_TK_EXCHANGE; }, true,
       "a block of an EXCHANGE (component) tranche"},
      {[](block &b) { b.blk_tr_kind = CMO_TK_EXCHANGE, b.blk_notional = 1; }, false,
       "a notional component block"},
  };
  for (const Case &c : cases) {
    WritedownDeal d;
    c.mark(d.b);
    double amount = 40.0;
    d.taking([&] { cm_writedown_block(&d.deal, &d.b, &amount, CMO_WD_WRITE); });
    EXPECT_DOUBLE_EQ(d.b.blk_curbal, c.takes ? 60.0 : 100.0) << c.why;
    // A block that takes no writedown must hand the whole 40 back, or the loss would vanish
    // without reducing any balance.
    EXPECT_DOUBLE_EQ(amount, c.takes ? 0.0 : 40.0) << c.why;
  }
}

TEST(BlockWritedown, TheWriteOffToZeroLeavesATinyBalance) {
  // 0.0005 sits exactly on the limit and is written off; only balances strictly below it, such as
  // 0.0004, stay.
  for (double balance : {0.0004, 0.0005, 250.0}) {
    WritedownDeal d;
    d.b.blk_curbal = balance;
    d.taking([&] { cm_writedown_block_to_0bal(&d.deal, &d.b); });
    EXPECT_DOUBLE_EQ(d.b.blk_curbal, balance < 0.0005 ? balance : 0.0) << balance;
    EXPECT_DOUBLE_EQ(cm_block_wd(&d.deal, &d.b).liquidated, balance < 0.0005 ? 0.0 : balance);
  }
}

TEST(BlockWritedown, MeasuringModesLeaveTheBalance) {
  WritedownDeal d;
  double amount = 30.0;
  d.taking([&] { cm_writedown_block(&d.deal, &d.b, &amount, CMO_WD_IMPLIED); });
  EXPECT_DOUBLE_EQ(amount, 30.0) << "a block without unrealized writedowns measures nothing";
  // The order matters: the call above had to run before this switch was set, and the 30 it left
  // untouched is the input of the next call.
  cm_block_wd(&d.deal, &d.b).uwd_on = 1;
  d.taking([&] { cm_writedown_block(&d.deal, &d.b, &amount, CMO_WD_IMPLIED); });
  EXPECT_DOUBLE_EQ(cm_block_wd(&d.deal, &d.b).implied_wd, 30.0);
  // Measuring uses up the amount just as a write-off does, although the balance stays at 100;
  // hence the new amount set below.
  EXPECT_DOUBLE_EQ(amount, 0.0);
  EXPECT_DOUBLE_EQ(d.b.blk_curbal, 100.0);
  amount = 10.0;
  EXPECT_EQ(d.taking([&] { cm_writedown_block(&d.deal, &d.b, &amount, CMO_WD_UNREALIZED); }),
            std::vector<std::string>{});
  EXPECT_DOUBLE_EQ(cm_block_wd(&d.deal, &d.b).unreal_wd, 10.0);
  EXPECT_DOUBLE_EQ(amount, 0.0);
  EXPECT_DOUBLE_EQ(d.b.blk_curbal, 100.0);
}

TEST(BlockWritedown, AWriteOffRealizesWhatExceedsTheCarriedUnrealizedWritedown) {
  struct Case {
    int32_t update_per;
    double unreal_after, realized;
    const char *why;
  } cases[] = {
      // 50 unrealized, 20 of it new this period: 30 carried; a write-off of 40 realizes 10.
      {3, 10.0, 10.0, "updated in this period"},
      {2, 50.0, 0.0, "updated in an earlier period: nothing changes"},
  };
  for (const Case &c : cases) {
    WritedownDeal d;
    cm_block_writedown &w = cm_block_wd(&d.deal, &d.b);
    w.uwd_on = 1;
    w.unreal_wd = 50.0;
    w.unreal_wd_change = 20.0;
    // Decides whether the change of 20 counts as new. With period 3 the carried part is 50 - 20 =
    // 30, so writing off 40 realizes 40 - 30 = 10 and leaves 50 - 40 = 10 unrealized.
    cm_period_run(&d.deal).writedowns.uwd_update_per = c.update_per;
    double amount = 40.0;
    d.taking([&] { cm_writedown_block(&d.deal, &d.b, &amount, CMO_WD_WRITE); });
    EXPECT_DOUBLE_EQ(cm_block_wd(&d.deal, &d.b).unreal_wd, c.unreal_after) << c.why;
    EXPECT_DOUBLE_EQ(cm_block_wd(&d.deal, &d.b).realized_wd, c.realized) << c.why;
  }
}

// The posting writes off every block of a credit-model deal once the collateral is gone: its
// groups paid down in period 1, no cash is left in the collection account and the rules pay in
// the period.
TEST(BlockWritedown, ThePostingWritesOffACreditDealsBlocksWhenTheCollateralIsGone) {
  struct Case {
    uint8_t credit, collat_only;
    double balance;
    const char *why;
  } cases[] = {
      {1, 0, 0.0, "credit model: written off"},
      {0, 0, 100.0, "without a credit model the balance stays"},
      {1, 1, 100.0, "a posting of collateral tranches only leaves the blocks"},
  };
  for (const Case &c : cases) {
    WritedownDeal d;
    d.deal.items.rules.run.cmo_deal_cash = 0.0;
    // The top group number is itself a valid index, and slots without a group are null.
    for (int32_t g = 0; g <= d.deal.top_groupno; ++g)
      if (group *rec = d.deal.v_groups[g]) rec->gp_paiddown_per = rec->gp_paiddown_per2 = 1;
    d.deal.run.cmo_credit_deal = c.credit;
    d.switches().post_collat_only = c.collat_only;
    // Starts at a value the test does not expect, so a posting that never sets the result fails.
    int32_t result = -1;
    const std::vector<std::string> messages = d.post(&result, 0);
    // The same result is expected in all three cases: it reports that the collateral is paid down,
    // not that blocks were written off.
    EXPECT_EQ(result, CMO_POSTED_COLLAT_PAIDDOWN) << c.why;
    EXPECT_DOUBLE_EQ(d.b.blk_curbal, c.balance) << c.why << (messages.empty() ? "" : messages[0]);
    EXPECT_DOUBLE_EQ(d.b.blk_writedown, 100.0 - c.balance) << c.why;
  }
}

} // namespace
