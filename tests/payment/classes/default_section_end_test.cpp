// The end of the default rule section: class accounts swept into the period's cash, the clean-up
// of what is left into blocks under clean-up modes 0 and 2, and the steps that run in deals
// without classes. Every amount is worked out in the comments.
#include "payment/classes/default_section_end.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "clock/deal_clock.h"
#include "payment/classes/class_tree_fixture.h"
#include "payment/interest/block_earnings.h"
#include "support/taking_trap.h"

namespace {

// ROOT (a top class, account 20) over K (account 30) and a PSEUDO class (account 5), in a period
// whose cash is 100 and whose surplus the rules hold (so the sweep's result stays in the cash).
struct EndDeal : ClassTree {
  classp k;
  classp pseudo;
  classp root;
  std::vector<classp> tops;
  explicit EndDeal(int32_t nblocks = 0, int32_t level = 0) : ClassTree(nblocks, level) {
    k = ground("K", CMO_CS_RULES, {});
    pseudo = ground("P");
    pseudo->class_role_bits = CMO_CLASS_PSEUDO;
    root = parent("ROOT", {k});
    tops = {root};
    deal.items.cmo_vtop_classes = tops.data();
    deal.items.cmo_ntop_classes = 1;
    deal.items.cmo_root_classp = root;
    root->class_account = 20;
    k->class_account = 30;
    pseudo->class_account = 5;
    run().cmo_deal_cash = 100;
    deal.curper = 3;
    deal.clock.endper = 10;
    deal.clock.curper_anchor_date = 20240125; // pay dates for the blocks' first principal
    deal.items.rules.classes.surplus_hold = 1;
  }
  ~EndDeal() { deal.items.cmo_vtop_classes = nullptr; }
};

TEST(DefaultSectionEnd, ClassAccountsAreSweptIntoTheCash) {
  EndDeal d;
  fini_payrules(&d.deal);
  EXPECT_EQ(d.deal.items.rules.classes.bucket_phase, 3);
  EXPECT_EQ(d.root->class_account, 0);
  EXPECT_EQ(d.k->class_account, 0);
  EXPECT_EQ(d.pseudo->class_account, 5) << "PSEUDO classes keep their cash";
  EXPECT_NEAR(d.run().cmo_deal_cash, 150, 1e-9) << "100 + 20 + 30, held as surplus";
  // Only K's 30 counts as bond value: ROOT is a top class.
  EXPECT_NEAR(d.run().cmo_bv, 30, 1e-9);
  EXPECT_EQ(d.deal.items.rules.classes.rules_cleanup_phase, 0);
}

TEST(DefaultSectionEnd, CashUnderAnExchangeClassIsDropped) {
  EndDeal d(0, 10);
  d.root->class_ncombine = 1; // ROOT stands for an exchange combination
  TakingTrap trap(&d.deal, true);
  fini_payrules(&d.deal);
  EXPECT_TRUE(trap.took("EXCHANGE class \"K\" has 30.00 cash left"));
  EXPECT_TRUE(trap.took("EXCHANGE class \"ROOT\" has 20.00 cash left"));
  EXPECT_NEAR(d.run().cmo_deal_cash, 100, 1e-9) << "neither account reaches the cash";
}

TEST(DefaultSectionEnd, CleanUpModes) {
  struct Case {
    int8_t mode;
    bool paid;
    const char *message; // a graded text; nullptr none
    const char *why;
  } cases[] = {
      {0, true, nullptr, "mode 0 pays; 450 is not above 500, so nothing is reported"},
      {2, false, "FINI_PAYRULES: cleanup of $450.00 for ", "mode 2: only the text, above 1.0"},
      {1, false, nullptr, "other modes neither pay nor report"},
  };
  for (const Case &c : cases) {
    EndDeal d(1, 10);
    // K holds 450 at the end of the rules (bond value once swept); block 1 (balance 1000) was
    // paid unscheduled principal, so it is cleaned up whether or not it is due.
    d.k->class_account = 450;
    d.root->class_account = 0;
    d.blk(1)->blk_curbal = 1000;
    d.blk(1)->blk_prin_paid = 1;
    d.deal.items.rules.run.pay.cleanup_mode = c.mode;
    TakingTrap trap(&d.deal, true);
    fini_payrules(&d.deal);
    EXPECT_NEAR(d.blk(1)->blk_curbal, c.paid ? 550 : 1000, 1e-9) << c.why;
    if (c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.why;
    } else {
      EXPECT_TRUE(trap.messages.empty()) << c.why << (trap.messages.empty() ? "" : trap.messages[0]);
    }
  }
}

TEST(DefaultSectionEnd, LargeCashLeftInAClassIsReported) {
  struct Case {
    double account;
    bool reported;
  } cases[] = {{500.00, false}, {500.01, true}}; // the limit is 500.0
  for (const Case &c : cases) {
    EndDeal d(0, 10);
    d.deal.cmo_accept_extended_index_list = 1; // nothing explains the cash left
    d.k->class_account = c.account;
    TakingTrap trap(&d.deal, true);
    fini_payrules(&d.deal);
    EXPECT_EQ(trap.took("remains undistributed in class"), c.reported) << c.account;
  }
}

TEST(DefaultSectionEnd, WithoutClassesOnlyTheSurplusStepRuns) {
  ClassTree d(1);
  d.run().cmo_deal_cash = 40;
  d.deal.curper = 10;
  d.deal.clock.endper = 10;
  fini_payrules(&d.deal);
  // The run's last period pays the surplus to the first block of the first tranche.
  EXPECT_NEAR(d.blk(1)->blk_int_paid, 40, 1e-9);
  EXPECT_EQ(d.run().cmo_deal_cash, 0);
}

// In a deal whose rules pay coupons, a block left owed more than the interest tolerance (1.00)
// that no COUPON reached is reported at level 10; each case changes one thing that excuses it.
TEST(DefaultSectionEnd, CouponsNoCouponReachedAreReported) {
  struct Case {
    void (*set)(cmop, blkp);
    bool reported;
    const char *why;
  } cases[] = {
      {[](cmop, blkp) {}, true, "owed 50 and not reached"},
      {[](cmop, blkp b) { b->b_coupon_paid = 1; }, false, "a COUPON reached it"},
      {[](cmop, blkp b) { b->blk_int_due = 1.0; }, false, "not above the tolerance"},
      {[](cmop, blkp b) { b->blk_notional = 1; }, false, "a notional block"},
      {[](cmop, blkp b) { b->blk_outside_of_deal = 1; }, false, "outside of the deal"},
      {[](cmop, blkp b) { b->blk_no_support_cpn = 1; }, false, "NO_SUPPORT_COUPON"},
      {[](cmop, blkp b) { b->blk_curbal = 0.0004; }, false, "paid down"},
      {[](cmop d, blkp) { d->open_mode = 1; }, false, "not opened in the normal mode"},
      {[](cmop d, blkp) { d->items.rules.classes.int_by_rules = 0; }, false, "no COUPON rules"},
  };
  for (const Case &c : cases) {
    EndDeal d(1, 10);
    d.root->class_account = d.k->class_account = 0;
    d.run().cmo_deal_cash = 0;
    d.deal.cmo_accept_extended_index_list = 1; // nothing explains the coupon left
    d.deal.tol.cmo_tolerance_defaults[CMO_TOL_INTEREST] = 1.0;
    d.deal.items.rules.classes.int_by_rules = 1;
    blkp b = d.blk(1);
    b->blk_curbal = 1000;
    b->blk_int_due = 50;
    c.set(&d.deal, b);
    TakingTrap trap(&d.deal, true);
    fini_payrules(&d.deal);
    EXPECT_EQ(trap.took("missing \"pay: COUPON\", or insufficient $ 50.00 to pay such coupon. "
                        "TOLERANCE INTEREST $ 1.00"),
              c.reported)
        << c.why;
  }
  // Below level 10 the check is not made.
  EndDeal d(1, 0);
  d.deal.items.rules.classes.int_by_rules = 1;
  d.blk(1)->blk_curbal = 1000;
  d.blk(1)->blk_int_due = 50;
  TakingTrap trap(&d.deal, true);
  fini_payrules(&d.deal);
  EXPECT_FALSE(trap.took("missing \"pay: COUPON\""));
}

// A deal without classes whose one block (6 % fixed, 100,000 at the start of period 2) paid no
// interest in this month, its last interest pay date being a month back, and was paid 10,000 of
// principal by the rules. Its interest is its beginning balance times the coupon for the
// period's accrual days; the period has 1,000 of cash left, which the rules hold.
struct NonMonthlyDeal : ClassTree {
  blkp b;
  NonMonthlyDeal() : ClassTree(1, 10) {
    deal.clock.startper = 1;
    deal.clock.curper_anchor_date = 20240125;
    deal.curper = 2;
    deal.clock.endper = 10;
    deal.curdate = cm_curper_to_deal_paydate(&deal, 2);
    deal.items.rules.classes.surplus_hold = 1;
    run().cmo_deal_cash = 1000;
    b = blk(1);
    b->blk_curcpn = b->blk_origcpn = 6.0;
    b->b_first_pay_per = 1;
    b->blk_base_stage.stage_payday = 25;
    b->blk_base_stage.stage_freq = 1;
    b->blk_base_stage.stage_first_pay_per = 1;
    b->blk_base_stage.stage_anchor_per = 1;
    b->blk_base_stage.stage_daycount = std::make_unique<daycount>();
    b->blk_begbal = 100'000;
    b->blk_curbal = 90'000;
    b->blk_prin_paid = 10'000;
    b->b_paydate = cm_curper_to_deal_paydate(&deal, 1);
  }
  double accrued() {
    const int32_t days = cm_count_block_ndays_accrue_int(&deal, b, deal.curdate, 0, nullptr, 0);
    return 100'000 * 6.0 * 0.01 * days / 360.0;
  }
};

TEST(DefaultSectionEnd, NonMonthlyBlockPaidPrincipalIsPaidItsInterest) {
  struct Case {
    double paid_by_rules; // interest the rules paid the block this period
    double cash;          // cash of the period left after the rules
    bool reported;        // the rules' payment differs from the accrual by more than 1.0
    bool paid_here;       // the interest is paid at the end of the section
    const char *why;
  } cases[] = {
      {0, 1000, true, true, "nothing paid by the rules: paid from the cash left"},
      {-1, 1000, false, false, "the rules paid the whole interest (set below)"},
      {400, 1000, true, false, "the rules paid 400: reported, the block keeps the 400"},
      {0, 0, true, false, "no cash left: nothing paid"},
  };
  for (const Case &c : cases) {
    NonMonthlyDeal d;
    const double interest = d.accrued();
    ASSERT_GT(interest, 400.0 + 1.0);
    ASSERT_LT(interest, 1000.0);
    const double paid = c.paid_by_rules < 0 ? interest : c.paid_by_rules;
    d.b->blk_int_paid = paid;
    d.run().cmo_deal_cash = c.cash;
    TakingTrap trap(&d.deal, true);
    fini_payrules(&d.deal);
    EXPECT_EQ(trap.took("Non_monthly T1 paid $10000.00 unscheduled princ, but $"), c.reported)
        << c.why;
    EXPECT_NEAR(d.b->blk_int_paid, c.paid_here ? interest : paid, 1e-6) << c.why;
    EXPECT_NEAR(d.run().cmo_deal_cash, c.cash - (c.paid_here ? interest : 0.0), 1e-6) << c.why;
    EXPECT_NEAR(d.b->blk_int_due, 0.0, 1e-6) << c.why;
    EXPECT_EQ(d.b->blk_curbal, 90'000) << c.why << ": the balance is put back";
  }
}

TEST(DefaultSectionEnd, NonMonthlyInterestLeavesOtherBlocksAlone) {
  struct Case {
    void (*set)(cmop, blkp);
    const char *why;
  } cases[] = {
      {[](cmop d, blkp b) { b->b_paydate = d->curdate; }, "it paid interest in this month"},
      {[](cmop, blkp b) { b->blk_nonpay_balred = 1; }, "ACCRUE_ON_NONPAY_BALRED"},
      {[](cmop, blkp b) { b->b_assoc_state = CMO_ASSOC_PAID_DOWN; }, "its groups are paid down"},
      {[](cmop, blkp b) { b->blk_prin_paid = 0.00004; }, "no principal paid"},
      {[](cmop, blkp b) { b->blk_begbal = 0.01; }, "a beginning balance of a cent"},
  };
  for (const Case &c : cases) {
    NonMonthlyDeal d;
    c.set(&d.deal, d.b);
    TakingTrap trap(&d.deal, true);
    fini_payrules(&d.deal);
    EXPECT_TRUE(trap.messages.empty()) << c.why;
    EXPECT_EQ(d.b->blk_int_paid, 0.0) << c.why;
    EXPECT_EQ(d.run().cmo_deal_cash, 1000.0) << c.why;
  }
}

} // namespace
