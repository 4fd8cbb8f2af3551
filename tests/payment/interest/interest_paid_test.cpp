// Interest paid to blocks: drawn and optimal modes, interest-pay and non-pay periods of a
// quarterly block, blocks whose groups have paid down, an IRR block accruing into its balance,
// a repeat within the period, and the collection-account check's tolerance on both sides.
#include "payment/interest/interest_paid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "clock/balance_fixture.h"
#include "clock/deal_clock.h"
#include "deal/items/classes.h"
#include "deal/items/hedges.h"
#include "deal/threads/thread_access.h"
#include "deal/items/irr_records.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/block_earnings.h"
#include "payment/interest/block_flags.h"
#include "payment/period/period_fixture.h"
#include "support/taking_trap.h"

namespace {

// A monthly deal paying on the 25th from 20240125 (period 1), in period `per`, with tranche A
// (bond blocks) and a pseudo tranche P. Blocks pay on the 25th with a fixed coupon and a 30/360
// accrual of 30 days a month unless told otherwise.
struct InterestDeal : BalanceDeal {
  // The base deal is built before these initialisers run, and members initialise in declaration
  // order, so A is added ahead of P and both exist when the constructor body sets the period.
  tranche &a = add_tranche();
  tranche &p = add_tranche(0);
  explicit InterestDeal(int32_t per = 1) {
    deal.clock.startper = 1;
    at(per);
  }
  // Sets the period number and its pay date together, the date derived from the number so the two
  // cannot disagree: period 3 gives 20240325. Code under test reads both, so a test should change
  // period through here.
  void at(int32_t per) {
    deal.curper = per;
    deal.curdate = cm_curper_to_deal_paydate(&deal, per);
  }
  // The balance is passed twice to add_block and the coupon goes to both the block and set_up. A
  // freq of 3 makes the block quarterly; the default pays every month.
  block &bond(double balance, double coupon, uint8_t freq = 1) {
    block &b = add_block(a, balance, balance, coupon);
    set_up(b, coupon, freq);
    return b;
  }
  block &pseudo(double balance, double coupon) {
    block &b = add_block(p, balance, balance, coupon);
    b.blk_pseudo = 1;
    set_up(b, coupon, 1);
    return b;
  }
  // Static so that a block outside tranches A and P, such as the one inside an IRR record, can get
  // the same terms. With the anchor at period 1, a freq of 3 pays in periods 1, 4, 7 and so on.
  // The stage owns the new day count, which later tests alter in place.
  static void set_up(block &b, double coupon, uint8_t freq) {
    b.blk_origcpn = coupon;
    b.b_first_pay_per = 1;
    stage &s = b.blk_base_stage;
    s.stage_payday = 25;
    s.stage_freq = freq;
    s.stage_first_pay_per = 1;
    s.stage_anchor_per = 1;
    s.stage_daycount = std::make_unique<daycount>();
  }
  // A reference, so tests both fund the account and read what is left. A test that does not fund
  // it starts from 0 and sees a draw as a negative balance.
  double &cash() { return deal.items.rules.run.cmo_deal_cash; }
};

TEST(InterestPaid, DrawnAndOptimalModes) {
  struct Case {
    uint8_t optimal;
    const char *reason;
  } cases[] = {{0, "drawn: bond interest leaves the collection account"},
               {1, "optimal: interest is left due and the account is untouched"}};
  for (const Case &c : cases) {
    // A fresh deal for each case keeps the balance and interest totals of one mode out of the
    // other.
    InterestDeal d;
    block &b1 = d.bond(1'000'000, 6.0);
    block &b2 = d.bond(500'000, 4.5);
    block &ps = d.pseudo(200'000, 3.0);
    d.deal.intstep.pay_optimal_int = c.optimal;
    d.cash() = 20'000;
    cm_init_block_flags(&d.deal);
    pay_blocks_int(&d.deal, 0);
    // By hand: 5,000 and 1,875 for the bonds and 500 for the pseudo block. Drawn, the account goes
    // from 20,000 to 13,125; the pseudo block's 500 stays in it.
    const double i1 = 1'000'000 * 6.0 / 1200, i2 = 500'000 * 4.5 / 1200, ip = 200'000 * 3.0 / 1200;
    // The first pair names its type, which lets the second be written as bare braces. The pseudo
    // block is left out because it is held to different expectations below.
    for (const auto &[blk, interest] : {std::pair{&b1, i1}, {&b2, i2}}) {
      EXPECT_NEAR(blk->blk_period_int, interest, 1e-9) << c.reason;
      EXPECT_NEAR(blk->blk_int_paid, c.optimal ? 0.0 : interest, 1e-9) << c.reason;
      EXPECT_NEAR(blk->blk_int_due, c.optimal ? interest : 0.0, 1e-9) << c.reason;
      EXPECT_EQ(blk->b_int_per, 1) << c.reason;
      EXPECT_EQ(blk->b_ndays_accrue, 30) << c.reason;
      EXPECT_EQ(blk->b_paydate, 20240125) << c.reason;
      EXPECT_NEAR(blk->b_beg_accr_bal, blk->blk_curbal, 1e-9) << c.reason;
    }
    EXPECT_NEAR(ps.blk_period_int, ip, 1e-9) << "a pseudo block earns too";
    EXPECT_NEAR(d.cash(), c.optimal ? 20'000 : 20'000 - i1 - i2, 1e-9)
        << c.reason << "; the pseudo block's interest is not drawn";
    // The total is 6,875 in both modes: it records what the bonds earned, whether or not the cash
    // was drawn.
    EXPECT_NEAR(d.deal.intstep.bond_int_optimal, i1 + i2, 1e-9)
        << "the bonds' optimal interest counts bond blocks only";
  }
}

TEST(InterestPaid, DrawnFlagsOfBondAndPseudoBlocks) {
  InterestDeal d;
  // Both blocks earn 500 for the month: 120,000 at 5 percent and 240,000 at 2.5 percent. The flags
  // change only whether the account pays, so each block still shows its interest as paid.
  block &kept = d.bond(120'000, 5.0);
  kept.b_int_not_drawn = 1;
  block &drawn = d.pseudo(240'000, 2.5);
  drawn.b_pseudo_int_drawn = 1;
  d.cash() = 1'000;
  cm_init_block_flags(&d.deal);
  pay_blocks_int(&d.deal, 0);
  EXPECT_NEAR(kept.blk_int_paid, 500.0, 1e-9);
  EXPECT_NEAR(drawn.blk_int_paid, 500.0, 1e-9);
  EXPECT_NEAR(d.cash(), 1'000 - 500.0, 1e-9) << "only the pseudo block that draws takes cash";
}

// The blocks that stand for other items of the deal earn their interest, but none of it leaves
// the collection account or counts as bond interest; only the bond block's does.
TEST(InterestPaid, BlocksOfOtherItemsAreNoBonds) {
  // Declared ahead of the loops so that it outlives each deal whose block points to it. The class
  // case links it anew to the current deal's block on each pass.
  cmo_class pseudo_class;
  struct Case {
    int8_t pseudo_kind, tr_kind;
    bool class_block;
    const char *reason;
  } cases[] = {
      {CMO_PSEUDO_BLOCK_HEDGE_BALANCE, CMO_TK_ORDINARY, false, "a hedge's balance block"},
      {CMO_PSEUDO_BLOCK_HEDGE_LEG, CMO_TK_ORDINARY, false, "a hedge leg's block"},
      {0, CMO_TK_CREDIT, false, "a reserve fund's block"},
      {0, CMO_TK_CREDIT + 2, false, "a financial guaranty's block"},
      {0, CMO_TK_EXPENSE, false, "an expense's block"},
      {0, CMO_TK_PSEUDO, false, "a block of a PSEUDO tranche"},
      {0, CMO_TK_EXCHANGE, false, "an EXCHANGE tranche's block"},
      {0, CMO_TK_ORDINARY, true, "a PSEUDO_TRANCHE CLASS's block"},
  };
  for (const Case &c : cases) {
    // Both modes are run because the two results are separate: the account may fall only in drawn
    // mode, while the bond interest total must leave the other item's block out in either.
    for (const uint8_t optimal : {0, 1}) {
      InterestDeal d;
      // The bond earns 6,000 and the other block 2,000. Different amounts make a wrongly counted
      // block visible: the account would end at 2,000 instead of 4,000, or the total would be
      // 8,000.
      block &bond = d.bond(1'200'000, 6.0);
      block &other = d.bond(600'000, 4.0);
      // The kinds are set on the block itself while its tranche stays A, so the case turns on the
      // block's own fields and not on where it was added.
      other.blk_pseudo_kind = c.pseudo_kind;
      other.blk_tr_kind = c.tr_kind;
      if (c.class_block) {
        // The class link is made in both directions, block to class and class to block, before the
        // flags are set up and interest is paid.
        other.blk_classp = &pseudo_class;
        pseudo_class.class_pseudo_blkp = &other;
      }
      d.deal.intstep.pay_optimal_int = optimal;
      d.cash() = 10'000;
      cm_init_block_flags(&d.deal);
      pay_blocks_int(&d.deal, 0);
      EXPECT_FALSE(cm_is_bond_block(&d.deal, &other)) << c.reason;
      EXPECT_NEAR(other.blk_period_int, 600'000 * 4.0 / 1200, 1e-9) << c.reason << " earns";
      EXPECT_NEAR(d.cash(), optimal ? 10'000 : 10'000 - 6'000.0, 1e-9)
          << c.reason << ": only the bond's interest is drawn";
      EXPECT_NEAR(d.deal.intstep.bond_int_optimal, 6'000.0, 1e-9)
          << c.reason << ": only the bond's interest is bond interest";
      EXPECT_NEAR(bond.blk_period_int, 6'000.0, 1e-9);
    }
  }
}

TEST(InterestPaid, QuarterlyBlockPaysInItsPayPeriodsOnly) {
  struct Case {
    int32_t per;
    double expect;
    const char *reason;
  } cases[] = {
      {2, 0.0, "period 2 is off the quarterly grid anchored at period 1"},
      {3, 0.0, "so is period 3"},
      {4, 360'000 * 8.0 / 1200 * 3, "period 4 pays 90 days of 30/360 interest"},
  };
  for (const Case &c : cases) {
    // The grid repeats every 3 periods from period 1, so period 4 is the next pay period. It pays
    // 2,400 a month for three months, 7,200 in all; periods 2 and 3 pay nothing.
    InterestDeal d(c.per);
    block &q = d.bond(360'000, 8.0, 3);
    cm_init_block_flags(&d.deal);
    pay_blocks_int(&d.deal, 0);
    EXPECT_NEAR(q.blk_int_paid, c.expect, 1e-9) << c.reason;
    // The account was never funded, so the payment takes it from 0 to -7,200: the draw is not
    // limited to the cash on hand.
    EXPECT_NEAR(d.cash(), -c.expect, 1e-9) << c.reason;
  }
}

TEST(InterestPaid, BlockOfPaidDownGroupsEarnsNothingButIsStamped) {
  InterestDeal d(3);
  block &b = d.bond(100'000, 6.0);
  // The state is set by hand and cm_init_block_flags is not called in this test, so pay_blocks_int
  // meets exactly this value.
  b.b_assoc_state = CMO_ASSOC_PAID_DOWN;
  b.b_ndays_accrue = 30;
  pay_blocks_int(&d.deal, 0);
  EXPECT_EQ(b.blk_int_paid, 0.0);
  // Although nothing is earned, the block carries period 3 as its interest period, so its zero
  // reads as this period's result and not as a leftover of an earlier one.
  EXPECT_EQ(b.b_int_per, 3);
  EXPECT_EQ(b.b_cpcap_per, 3);
  EXPECT_EQ(d.cash(), 0.0);
}

TEST(InterestPaid, IrrBlockAccruesIntoItsBalance) {
  struct Case {
    double balance;
    int32_t compound;
    double expect;
    const char *reason;
  } cases[] = {
      {100'000, 1, 100'000 * 10.0 * 0.01 * 30 / 360, "simple: 30 of 360 days at 10 percent"},
      {100'000, 2, 100'000 * (std::pow(1.10, 30.0 / 360) - 1), "compounded per annum"},
      {0.0004, 1, 0.0, "a balance below 0.0005 earns nothing"},
  };
  for (const Case &c : cases) {
    InterestDeal d;
    cmo_irr irr;
    irr.irr_compound = c.compound;
    irr.irr_balance = c.balance;
    // The block is a member of the IRR record and belongs to no tranche; pay_blocks_int reaches it
    // through the deal's irrs pointer set below.
    block &b = irr.irr_blk;
    InterestDeal::set_up(b, 10.0, 1);
    b.blk_curbal = c.balance;
    d.deal.items.irrs = &irr;
    d.cash() = 5'000;
    pay_blocks_int(&d.deal, 0);
    EXPECT_NEAR(b.blk_curbal, c.balance + c.expect, 1e-9) << c.reason;
    // Interest added to the balance is recorded as negative principal paid: 833.33 accrued shows
    // as -833.33, so balance and principal move by the same amount in opposite directions.
    EXPECT_NEAR(b.blk_prin_paid, -c.expect, 1e-9) << c.reason;
    EXPECT_NEAR(d.cash(), 5'000, 1e-9) << "an IRR block draws nothing: " << c.reason;
    EXPECT_EQ(d.deal.intstep.bond_int_optimal, 0.0) << "nor is it a bond: " << c.reason;
    // The record is a local declared after the deal and is destroyed first, so the deal must let
    // go of it here. The block's own elements are then released by hand, as no tranche holds it.
    d.deal.items.irrs = nullptr;
    cmo_free_blkp_elements(&d.deal, &b);
  }
}

TEST(InterestPaid, RepeatKeepsThePeriodTotals) {
  InterestDeal d;
  block &b = d.bond(240'000, 5.0);
  b.blk_cpncap_short = 0.0;
  cm_init_block_flags(&d.deal);
  pay_blocks_int(&d.deal, 0);
  const double interest = 240'000 * 5.0 / 1200;
  ASSERT_NEAR(d.deal.intstep.bond_int_optimal, interest, 1e-9);
  // With the balance at 0 a new computation would give 0, so the 1,000 still found after the
  // repeat can only come from the recorded interest.
  b.blk_curbal = 0.0; // a repeat uses the period's recorded interest, not a new computation
  pay_blocks_int(&d.deal, 1);
  EXPECT_NEAR(b.blk_int_paid, interest, 1e-9);
  EXPECT_NEAR(d.deal.intstep.bond_int_optimal, interest, 1e-9)
      << "neither zeroed nor counted twice";
  // Passing 0 computes afresh from the balance that is now 0, so the total drops from 1,000 to 0
  // instead of keeping the earlier figure.
  pay_blocks_int(&d.deal, 0);
  EXPECT_NEAR(d.deal.intstep.bond_int_optimal, 0.0, 1e-9)
      << "a first call of the period starts the totals again";
}

// A formula worth `text`, owned by the block it is given to.
exprp formula(const char *text) {
  // The parser's message and position are scratch and are dropped on return, so callers must pass
  // text that parses.
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos = 0;
  return pars_expr_full(text, nullptr, nullptr, msg, &pos, text, nullptr, nullptr);
}

TEST(InterestPaid, OptimalModeTakesTheIntshortCapAmount) {
  struct Case {
    double cap;
    const char *text; // an INTSHORT_CAP formula instead of the value; NULL none
    double expect;
    const char *reason;
  } cases[] = {
      {3.0, nullptr, 1'200 * 3.0 / 6.0, "the period's interest rescaled from the coupon 6 to the cap 3"},
      {1.234567e-14, nullptr, 1.234567e-14, "INTSHORT_CAP 0 is kept as its marker, not 0"},
      {0.0, "1.5 * 2", 1'200 * 3.0 / 6.0, "a formula's value is the cap rate"},
      {0.0, "2 - 2", 1.234567e-14, "a formula worth 0 gives the zero-cap marker"},
  };
  for (const Case &c : cases) {
    InterestDeal d;
    block &b = d.bond(240'000, 6.0);
    // The formula cases leave the value at 0.0, so their result of 600, from 1.5 * 2 = 3, can only
    // come from the formula.
    b.blk_intshort_cap = c.cap;
    if (c.text) b.blk_intshort_cap_expr = formula(c.text);
    d.deal.intstep.pay_optimal_int = 1;
    cm_init_block_flags(&d.deal);
    const int32_t need_date = d.deal.clock.idx_need_date;
    pay_blocks_int(&d.deal, 0);
    // The interest due stays at the full 1,200; the cap amount is recorded beside it and does not
    // reduce it.
    EXPECT_NEAR(b.blk_int_due, 1'200, 1e-9) << c.reason;
    // Compared by relative closeness, not with the 1e-9 used elsewhere: that tolerance would
    // accept a plain 0 in place of the 1.234567e-14 marker.
    EXPECT_DOUBLE_EQ(b.b_intshort_capamt, c.expect) << c.reason;
    EXPECT_EQ(d.deal.clock.idx_need_date, need_date) << "the need date is put back";
  }
}

TEST(InterestPaid, AccrualDaysWithAPaymentDelay) {
  // The 25th with a 24-day delay: the accrual runs from the 1st of the previous month to the
  // 1st (30/360), 30 days; without the stage's day count 30/360 counts as well.
  InterestDeal d(2);
  block &b = d.bond(1'000, 6.0);
  // Period 2 pays on 20240225, and 24 days earlier is 20240201, the end of the accrual. January
  // has 31 days, which is what separates the 30 of 30/360 from the 31 of Actual/360 below.
  b.blk_delay = 24;
  EXPECT_EQ(cm_count_block_ndays_accrue_int(&d.deal, &b, d.deal.curdate, 0, nullptr, 1), 30);
  EXPECT_EQ(b.b_irregular_per, 0);
  b.blk_base_stage.stage_daycount->method = DC_ACTUAL360;
  EXPECT_EQ(cm_count_block_ndays_accrue_int(&d.deal, &b, d.deal.curdate, 0, nullptr, 1),
            31) << "Actual/360 from 20240101 to 20240201";
  EXPECT_EQ(b.b_std_days, 0) << "a day count other than 30/360 is no standard period";
}

// Earnings asked for while they are being computed report the recursion and give the recorded
// interest when the report comes back; the one-shot earnings take the handed-over balance once
// and leave the period's recorded amounts alone.
TEST(InterestPaid, RecursionAndOneShotEarnings) {
  InterestDeal d;
  block &b = d.bond(120'000, 5.0);
  // This marker stands where a period number normally does and says the block's earnings are under
  // way. Meeting it, the call reports and returns the recorded 42, not the 500 that the balance
  // and coupon would give.
  b.b_int_per = CMO_INT_PER_COMPUTING;
  b.blk_period_int = 42.0;
  cm_thread_get_cmoerrp(&d.deal)->errchk_level = 1;
  {
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(cmo_earnings_on_block(&d.deal, &b, 30, 1), 42.0);
    EXPECT_TRUE(trap.took("Recursive reference on optimalint calc (deal "));
  }
  // The marker has to be cleared first, or the block would still count as being computed.
  b.b_int_per = 0;
  b.blk_curcpn = 5.0;
  // A reference into the deal's period run, so the test sees the callee reset it. The 12,000
  // handed over earns 50, a tenth of what the block's own 120,000 would; the second call finds 0
  // and earns nothing.
  double &one_shot = cm_period_run(&d.deal).balred_last_x;
  one_shot = 12'000;
  EXPECT_NEAR(cmo_earnings_on_block(&d.deal, &b, 30, 2), 12'000 * 5.0 * 0.01 * 30 / 360, 1e-9)
      << "the one-shot balance at the block's coupon for 30 of 360 days";
  EXPECT_EQ(one_shot, 0.0) << "taken once";
  EXPECT_EQ(cmo_earnings_on_block(&d.deal, &b, 30, 2), 0.0);
  EXPECT_EQ(b.blk_period_int, 42.0) << "one-shot earnings record nothing on the block";
  EXPECT_EQ(b.b_int_per, 0);
}

// The check on the opened plain run deal (with a root class of its own) before its run: with the account at 1,000,000 (far above
// the collateral's interest, and the bonds fully backed by collateral) the cash available is the
// account; the bonds' interest due may exceed it by the larger tolerance and no more.
TEST(InterestPaid, CollectionAccountCheckTolerance) {
  struct Case {
    double surplus_tol, short_tol, over;
    uint8_t first_window;
    bool raised;
    const char *reason;
  } cases[] = {
      {10.0, 25.0, 25.0, 0, false, "25 over is within the shortfall tolerance 25"},
      {10.0, 25.0, 25.02, 0, true, "25.02 over is beyond it"},
      {40.0, 25.0, 39.99, 0, false, "the larger tolerance, the surplus one here, serves"},
      {40.0, 25.0, 40.5, 0, true, "and is the one the message names"},
      {10.0, 25.0, 30.0, 1, false, "no check up to the first-check date"},
  };
  for (const Case &c : cases) {
    OpenedDeal d("PLAINRUN"); // a deal with payment rules reports its non-fatal errors
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    // Stands in the deal only for this pass. It is destroyed before the opened deal, which is why
    // the root pointer is cleared at the end of the loop body.
    cmo_class root_class;
    classp root = &root_class;
    deal->items.cmo_root_classp = root;
    cm_thread_get_cmoerrp(deal)->errchk_level = 10;
    deal->cmo_accept_extended_index_list = 1;
    deal->curper = deal->clock.startper;
    cmo_interest_step &s = deal->intstep;
    s.intchk_kind = 2;
    s.intchk_date_a = 20240101;
    s.intchk_first = c.first_window;
    // This value lies beyond every calendar date, so when first_window is 1 the deal's current
    // date cannot have passed it and the check is skipped. The cases with first_window 0 are
    // checked in spite of it.
    s.intchk_first_date = 99999999;
    s.int_short_tol_value = c.short_tol;
    deal->tol.cmo_tolerance_defaults[CMO_TOL_INTEREST] = c.surplus_tol;
    const double start = 1'000'000.0, due = start + c.over;
    // The bonds' interest due is put straight into the root class, where the check reads it, so no
    // block has to be paid to bring about a shortfall of an exact size.
    root->class_period.class_bond_int = due;
    TakingTrap trap(deal, true); // the check reports a graded error of level 10
    cm_collat_int_errchk(deal, start);
    char message[300];
    // The expected text is built from the case's own figures and names the larger of the two
    // tolerances: 40.5 over with tolerances 40 and 25 must read tol $40.00.
    std::snprintf(message, sizeof message,
                  "PAY_BLOCKS_INT: For deal PLAINRUN $ %.2f insufficient collateral interest of "
                  "%.2f to pay bonds interest of %.2f (tol $%.2f)",
                  c.over, start, due, std::max(c.surplus_tol, c.short_tol));
    EXPECT_EQ(trap.took(message), c.raised) << c.reason;
    if (!c.raised) {
      EXPECT_TRUE(trap.messages.empty()) << c.reason;
    }
    deal->items.cmo_root_classp = nullptr;
  }
}

TEST(InterestPaid, EarningsOfAHedgesBlock) {
  // The hedge terminates on 20240301; its block of 120,000 at 5 percent earns 500 a month.
  struct Case {
    int32_t period;
    bool has_leg;
    int32_t leg_state;
    double expect;
    const char *reason;
  } cases[] = {
      {1, false, 0, 500.0, "before the termination date the block earns"},
      {3, false, 0, 0.0, "terminated, without a leg: nothing"},
      {3, true, CMO_HLEG_TERM_SETTLED, 0.0, "terminated, its leg's termination settled: nothing"},
      {3, true, 0, 500.0, "terminated, its leg still to settle: the block earns"},
  };
  for (const Case &c : cases) {
    // Period 3 pays on 20240325, after the termination date, and period 1 on 20240125, before it.
    InterestDeal d(c.period);
    hedge h;
    h.hg_termination_date = 20240301;
    hleg leg;
    leg.hleg_state = c.leg_state;
    d.p.t_kind = CMO_TK_PSEUDO;
    d.p.t_hedgep = &h;
    // The leg is built in every case but attached only when the case asks for one; a null pointer
    // is the hedge without a leg.
    d.p.t_hedge_legp = c.has_leg ? &leg : nullptr;
    block &b = d.pseudo(120'000, 5.0);
    b.blk_float = 0;
    EXPECT_EQ(d.run([&] { cmo_earnings_on_block(&d.deal, &b, 30, 1); }), "") << c.reason;
    EXPECT_NEAR(b.blk_period_int, c.expect, 1e-9) << c.reason;
    // A terminated hedge's zero is stamped with the period just as real earnings are, so the stamp
    // alone does not tell that the block earned.
    EXPECT_EQ(b.b_int_per, c.period) << "recorded either way: " << c.reason;
  }
}

TEST(InterestPaid, FirstPeriodRunKeepsItsCoupon) {
  struct Case {
    uint8_t first_period_run;
    double kept, expect;
    const char *reason;
  } cases[] = {
      {1, CMO_UNSET_AMOUNT, 5.0, "the first-period run keeps the coupon of its period"},
      {1, 4.0, 4.0, "a coupon kept before stays"},
      {0, CMO_UNSET_AMOUNT, CMO_UNSET_AMOUNT, "other runs keep nothing"},
  };
  for (const Case &c : cases) {
    InterestDeal d;
    block &b = d.bond(120'000, 5.0);
    // The unset marker is what lets the coupon be kept: with it the first-period run stores 5.0,
    // while the 4.0 kept before is not overwritten.
    b.blk_first_coupon = c.kept;
    d.deal.store.first_period_run = c.first_period_run;
    EXPECT_EQ(d.run([&] { cmo_earnings_on_block(&d.deal, &b, 30, 1); }), "") << c.reason;
    EXPECT_DOUBLE_EQ(b.blk_first_coupon, c.expect) << c.reason;
  }
}

TEST(InterestPaid, StageBusinessDayEndLaterThanTheBlocksOwn) {
  // Period 5 pays on Saturday 20240525; the stage's FOLLOWING ends the accrual on Monday
  // 20240527, the block's own PRECEDING would end it on Friday 20240524.
  struct Case {
    uint8_t stage_bizday;
    int8_t tranche_kind;
    int8_t own_rule;
    int32_t level;
    const char *expect; // NULL: no report
    const char *reason;
  } cases[] = {
      {1, CMO_TK_ORDINARY, BD_PRECEDING, 10,
       "real tranche businessday adjusted accrual end date 20240527 later than businessday "
       "adjusted paydate 20240524 ",
       "the stage's end passes the block's own"},
      {1, CMO_TK_ORDINARY, BD_NONE, 10,
       "accrual end date 20240527 later than  paydate 20240525 ",
       "without a rule of its own the block's end is the pay date"},
      {1, CMO_TK_ORDINARY, BD_FOLLOWING, 10, nullptr, "the same rule: the same end"},
      {0, CMO_TK_ORDINARY, BD_PRECEDING, 10, nullptr, "the block's own business day"},
      {1, CMO_TK_PSEUDO, BD_PRECEDING, 10, nullptr, "a pseudo tranche's block"},
      {1, CMO_TK_ORDINARY, BD_PRECEDING, 9, nullptr, "below the check level"},
  };
  for (const Case &c : cases) {
    InterestDeal d(5);
    block &b = d.bond(1'000, 6.0);
    b.blk_base_stage.stage_busday = std::make_unique<businessday>();
    b.blk_base_stage.stage_busday->convention = BD_FOLLOWING;
    // A plain pointer to the rule the stage owns, so it must be set after the stage has its rule,
    // and replacing that rule later would leave it dangling.
    b.blk_cur_busday = b.blk_base_stage.stage_busday.get();
    b.blk_accrual_busday = std::make_unique<businessday>();
    b.blk_accrual_busday->convention = c.own_rule;
    // The rule counts as given even when its convention is BD_NONE, so that case tests a rule that
    // moves nothing and not an absent one.
    b.blk_accrual_busday_given = 1;
    b.b_stage_bizday = c.stage_bizday;
    b.blk_tr_kind = c.tranche_kind;
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = c.level;
    TakingTrap trap(&d.deal, true);
    // 25 April to 27 May is one 30-day month plus 2 days. The count is 32 in every case, so the
    // report is a warning only and does not change the accrual.
    EXPECT_EQ(cm_count_block_ndays_accrue_int(&d.deal, &b, d.deal.curdate, 0, nullptr, 1), 32)
        << "20240425 to 20240527 on 30/360: " << c.reason;
    if (c.expect)
      EXPECT_TRUE(trap.took(c.expect)) << c.reason;
    else
      EXPECT_TRUE(trap.messages.empty()) << c.reason;
  }
}

} // namespace
