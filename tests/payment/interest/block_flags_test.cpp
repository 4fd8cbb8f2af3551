// The blocks at the start of a period (period amounts cleared, beginning balance and days of
// accrual set, blocks of paid-down groups leaving the deal, expenses and hedge legs reset) and
// the collateral and tranche paid-down tests.
#include "payment/interest/block_flags.h"

#include <gtest/gtest.h>

#include "clock/balance_fixture.h"
#include "clock/deal_clock.h"
#include "deal/items/expenses.h"
#include "deal/items/hedges.h"
#include "parser/tranches/block_paid_down.h"

namespace {

// A monthly deal paying on the 25th from 20240125 in period `per`, with groups 0..2 (group 1
// associated with itself alone, paid down in collateral period 1) and tranche A.
struct FlagsDeal : BalanceDeal {
  // The deal and group 1 are given raw pointers into these member arrays, so a copied fixture
  // would still point into the original; build it in place and don't copy it.
  group g[3];
  group *slots[3] = {&g[0], &g[1], &g[2]};
  int16_t assoc[1] = {1};
  tranche &a = add_tranche();
  // `top_groupno` is the highest group index, not a count: 2 covers the three slots 0 to 2. The
  // current date is derived from the period, so period 2 gives 20240225, and a test that changes
  // `curper` later must also change `curdate`.
  explicit FlagsDeal(int32_t per) {
    deal.v_groups = slots;
    deal.top_groupno = 2;
    g[1].gp_vassoc = assoc;
    g[1].gp_nassoc = 1;
    g[1].gp_paiddown_per = 1;
    deal.clock.startper = 1;
    deal.curper = per;
    deal.curdate = cm_curper_to_deal_paydate(&deal, per);
  }
  // This body runs before the members and the base are destroyed, so both borrowed pointers are
  // cleared while their arrays still exist and no later cleanup can follow them.
  ~FlagsDeal() {
    g[1].gp_vassoc = nullptr;
    deal.v_groups = nullptr;
  }
  // Adds a block to tranche `a` at 6 percent. The first pay period is stored on both the block and
  // its base stage, and the two must agree; a value above the deal's period makes a block that has
  // not begun to pay.
  block &monthly(double balance, int32_t first_pay_per = 1) {
    block &b = add_block(a, balance, balance, 6.0);
    b.blk_origcpn = 6.0;
    stage &s = b.blk_base_stage;
    s.stage_payday = 25;
    s.stage_freq = 1;
    s.stage_first_pay_per = first_pay_per;
    b.b_first_pay_per = first_pay_per;
    return b;
  }
};

// The fields to be cleared are first given nonzero values, so a zero afterwards proves the call
// wrote it. The second block first pays in period 4 while the deal is in period 2, which takes the
// path without accrual.
TEST(BlockFlags, PeriodStartClearsAmountsAndCountsDays) {
  FlagsDeal d(2);
  block &b = d.monthly(1'000);
  block &late = d.monthly(500, 4);
  b.blk_int_paid = 7;
  b.blk_prin_paid = 8;
  b.blk_int_due = 9;
  b.blk_period_int = 10;
  b.b_int_per = 1;
  b.b_cap_coupon = 3.0;
  // The preset must be dropped even on the skipped path: neither the 12 days nor a normal 30 may
  // show up as accrued days.
  late.b_ndays_preset = 12;
  cm_init_block_flags(&d.deal);
  EXPECT_EQ(b.b_cap_coupon, 0.0) << "the coupon-cap rate of the last period does not carry over";
  EXPECT_EQ(b.blk_int_paid, 0.0);
  EXPECT_EQ(b.blk_prin_paid, 0.0);
  EXPECT_EQ(b.blk_int_due, 0.0);
  EXPECT_EQ(b.blk_period_int, 0.0);
  EXPECT_EQ(b.b_int_per, 0);
  EXPECT_EQ(b.blk_begbal, 1'000);
  EXPECT_EQ(b.blk_paid_down, 0) << "a block with a balance is not paid down";
  // Both dates fall on the 25th, so one month counts as 30 days; an actual count over the same
  // dates would give 31.
  EXPECT_EQ(b.b_ndays_accrue, 30) << "20240125 to 20240225 on 30/360";
  EXPECT_EQ(late.b_ndays_accrue, 0) << "before its first pay period the block accrues nothing";
  EXPECT_EQ(late.b_accrual_skipped, 1);
  EXPECT_EQ(late.b_ndays_preset, 0);
}

TEST(BlockFlags, BlockOfPaidDownGroupsLeavesFromTheSecondRunPeriod) {
  struct Case {
    int32_t per;
    uint8_t state;
    double balance;
    const char *reason;
  } cases[] = {
      {1, CMO_ASSOC_WATCHED, 1'000, "in run period 1 the block stays in the deal"},
      {2, CMO_ASSOC_PAID_DOWN, 0.0, "from run period 2 it leaves with zero balances"},
  };
  // The call changes states and balances, so each case builds its own deal. Both start from the
  // same watched block in group 1, paid down in period 1, and differ in the run period alone.
  for (const Case &c : cases) {
    FlagsDeal d(c.per);
    block &b = d.monthly(1'000);
    b.blk_groupno = 1;
    b.b_assoc_state = CMO_ASSOC_WATCHED;
    b.blk_accr_bal = 1'000;
    cm_init_block_flags(&d.deal);
    EXPECT_EQ(b.b_assoc_state, c.state) << c.reason;
    EXPECT_EQ(b.blk_curbal, c.balance) << c.reason;
    EXPECT_EQ(b.blk_accr_bal, c.balance) << c.reason;
  }
}

TEST(BlockFlags, ExpensesAndHedgeLegsAreReset) {
  FlagsDeal d(1);
  // The expense, leg and hedge are locals declared after the deal, so they are destroyed before
  // it.
  cmo_expense e;
  e.exp_curamt = 55;
  e.exp_paid = 44;
  d.deal.items.cmo_expenses = &e;
  d.g[0].gp_expense_amt = 3;
  hleg leg;
  // 0x41 is 0x40 plus 0x01: the reset must drop the low bit and keep the high one, so clearing the
  // whole state would fail.
  leg.hleg_state = 0x41;
  leg.hleg_paid = 9;
  hedge h;
  h.hg_legs = &leg;
  d.deal.items.records.hedges = &h;
  cm_init_block_flags(&d.deal);
  // The current amount resets to this marker, not to zero, so it stays distinct from a real amount
  // of zero; the paid amount does go to zero.
  EXPECT_EQ(e.exp_curamt, -9999999.0);
  EXPECT_EQ(e.exp_paid, 0.0);
  EXPECT_EQ(d.g[0].gp_expense_amt, 0.0);
  EXPECT_EQ(leg.hleg_state, 0x40) << "a leg keeps only its lasting bit";
  EXPECT_EQ(leg.hleg_paid, 0.0);
  // The links to locals are cut before the scope ends, so neither the hedge nor the deal is
  // destroyed while holding a pointer to them.
  h.hg_legs = nullptr;
  d.deal.items.records.hedges = nullptr;
  d.deal.items.cmo_expenses = nullptr;
}

// The copy a SAMEAS tranche took of its source's record is gone at the next period's start, so
// a period in which the action copies nothing (a paid-down tranche) posts no stale record.
TEST(BlockFlags, ASameasCopyLastsOnePeriod) {
  FlagsDeal d(2);
  d.deal.items.rules.args.sameas = 1;
  // The record must end up empty, not merely filled with zeros, since its emptiness is what the
  // check reads.
  d.a.t_sameas_rec.assign(CMO_DSKIO_NFLDS, 7.0);
  cm_init_block_flags(&d.deal);
  EXPECT_TRUE(d.a.t_sameas_rec.empty());
}

TEST(BlockFlags, CollateralPaidDown) {
  struct Case {
    double cash;
    // `per` and `per2` are the first and second paid-down periods of group 2; group 1 keeps the
    // fixture's period 1.
    int32_t collatper, per, per2;
    uint8_t independent;
    int32_t expect;
    const char *reason;
  } cases[] = {
      {0.0005, 9, 0, 1, 0, 0, "a collection account of 0.0005 keeps the collateral alive"},
      {0.0004, 9, 0, 1, 0, 1, "below it every group has paid down by its second period"},
      {0.0, 3, 0, 5, 0, 0, "collateral period 3 is before group 2's second period 5"},
      {0.0, 3, 5, 0, 0, 0,
       "without a second period group 2's paid-down period 5 counts: not paid down in 3"},
      {0.0, 6, 5, 0, 0, 1, "and paid down in 6"},
      {0.0, 3, 0, 0, 1, 1, "independent groups: the block's own group paid down in period 1"},
  };
  for (const Case &c : cases) {
    FlagsDeal d(c.collatper);
    block &b = d.monthly(1'000);
    b.blk_groupno = 1;
    // The last period lies far beyond the collateral periods in the table, so the end of the run
    // doesn't decide these cases.
    d.deal.clock.endper = 360;
    d.deal.clock.collatper = c.collatper;
    d.deal.items.rules.run.cmo_deal_cash = c.cash;
    d.g[2].gp_paiddown_per = c.per;
    d.g[2].gp_paiddown_per2 = c.per2;
    d.deal.intstep.collatg_independent = c.independent;
    EXPECT_EQ(cm_blk_collat_paiddown(&d.deal, &b), c.expect) << c.reason;
  }
  FlagsDeal d(400);
  d.deal.clock.endper = 360;
  // Cash of 100 is far above the 0.0005 threshold, yet period 400 is past 360 and the answer is 1,
  // even with a null second argument.
  d.deal.items.rules.run.cmo_deal_cash = 100;
  EXPECT_EQ(cm_pay_tranche_collat_paiddown(&d.deal, nullptr), 1) << "after the run's last period";
}

TEST(BlockFlags, TranchePaidDownByMode) {
  struct Case {
    double t_bal, b_bal;
    uint8_t mode;
    int32_t expect;
    const char *reason;
  } cases[] = {
      {0.0004, 50, 2, 1, "mode 2 with a balance of 0.0004 is paid down whatever its blocks say"},
      {0.0005, 0, 2, 0, "a balance of 0.0005 is not"},
      {0.0004, 50, 1, 0, "mode 1 asks the blocks: one still has a balance"},
      {0.0004, 0.0004, 1, 1, "and none has"},
      {0.0, 0, 0, 0, "mode 0 never counts as paid down"},
  };
  for (const Case &c : cases) {
    FlagsDeal d(1);
    d.monthly(c.b_bal);
    // The tranche balance is set apart from the block's so the two can disagree: 0.0004 against 50
    // gives 1 in mode 2 and 0 in mode 1.
    d.a.t_bal = c.t_bal;
    d.a.t_pd_mode = c.mode;
    EXPECT_EQ(cm_tranche_paid_down(&d.deal, &d.a, 0), c.expect) << c.reason;
  }
}

} // namespace
