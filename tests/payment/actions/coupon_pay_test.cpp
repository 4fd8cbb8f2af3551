// The COUPON pay action in a rule deal whose bonds' interest the rules pay: the interest step
// leaves tranche A's two blocks (class K; block 1 100,000 at 6 %, block 2 60,000 at 4 %, both
// 30/360, monthly) their interest due, 500 and 200. The rules first pay back K's carried
// interest shortfalls, then COUPON pays the coupons in the order the rule lists the blocks out
// of what the period's cash has left; after the rules the shortfall step carries what stayed
// due. With 600 of cash in the first period block 1 takes its 500 and block 2 the 100 left; its
// other 100 is carried. In the second period the carried 100 earns block 2's coupon for the
// month (100 x 4 % x 30 / 360), and enough cash pays it back with both coupons.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "clock/clock_setup.h"
#include "deal/runstate/period_run_fields.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_record_builder.h"
#include "parser/rules/rules_fixture.h"
#include "payment/classes/class_tree_fixture.h"
#include "support/taking_trap.h"
#include "parser/rules/rules_pay_interest.h"
#include "parser/validation/rule_validation.h"
#include "payment/actions/coupon_pay.h"
#include "payment/interest/interest_paid.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_interpreter.h"
#include "payment/rules/shortfalls.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kTol = 1e-9;
// Balances and coupons of blocks 1 and 2, and a month's interest at 30/360.
constexpr double kBalance[] = {100000, 60000}, kCoupon[] = {6.0, 4.0};
constexpr double month_interest(double balance, double coupon) { return balance * coupon / 100 * 30 / 360; }
const double kDue[] = {month_interest(kBalance[0], kCoupon[0]), month_interest(kBalance[1], kCoupon[1])};

struct CouponDeal : RuleDeal {
  cmo_class k;
  blkp members[2] = {blk(1), blk(2)};
  int parsed = 0;
  explicit CouponDeal(const std::string &rule_text) {
    k.class_vblocks = members;
    k.class_nblocks = 2;
    k.class_shortfalls_payback[CMO_SHORTFALL_INTEREST] = CMO_PAYBACK_TRUE;
    k.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_TRUE;
    std::snprintf(k.class_name.text, sizeof k.class_name.text, "K");
    deal.items.cmo_classp_list = &k;
    parsed = rules(rule_text);
    cm_set_rules_pay_interest(&deal);
    if (parsed == 0) parsed = land([&] { cm_validate_rules(&deal, 0); });
    deal.rec_file_kind = CMO_PARSED;
    deal.clock.clock_first_paydate = 20240125;
    deal.clock.clock_months = 1;
    deal.clock.dci.dci_freq = 1;
    cm_setup_deal_abs_clock_info(&deal);
    for (int i = 0; i < 2; ++i) {
      ::block &b = *blk(i + 1);
      b.blk_classp = &k;
      b.blk_curbal = b.blk_begbal = kBalance[i];
      b.blk_origcpn = b.blk_curcpn = kCoupon[i];
      b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
      b.b_ndays_accrue = 30;
      b.b_first_pay_per = 1;
      for (double &s : b.blk_accum_shortfall) s = 0;
    }
  }
  ~CouponDeal() {
    k.class_vblocks = nullptr;
    deal.items.cmo_classp_list = nullptr;
  }

  void start_period(int32_t per, double cash) {
    deal.curper = per;
    deal.curdate = 20240125 + 100 * (per - 1);
    for (int i = 1; i <= 2; ++i) {
      ::block &b = *blk(i);
      b.blk_int_paid = 0;
      b.blk_shortfall_repaid = 0;
      for (double &s : b.blk_cur_shortfall) s = 0;
    }
    deal.items.rules.run.cmo_deal_cash = cash;
    deal.items.rules.run.cmo_bv = cash;
  }
  // One period: both blocks' interest step, the carried shortfalls' interest, the rules, then
  // the period's shortfalls of K.
  int period(int32_t per, double cash) {
    start_period(per, cash);
    return land([&] {
      for (int i = 1; i <= 2; ++i) pay_block_int(&deal, blk(i), deal.intstep.pay_optimal_int);
      cm_shortfalls_earnint(&deal);
      pay_block_princ(&deal, 1, nullptr, main()->ps_blocks);
      calc_shortfalls_class(&deal, &k, 0);
    });
  }
  double carried(int i) { return blk(i)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST]; }
};

const char kRules[] = "---- INTEREST\nPAY: INTSHORT SEQUENTIAL ( \"A\" )\nPAY: COUPON ( \"A\" )\n";

TEST(CouponPay, PaysCouponsInOrderAndTheShortfallIsPaidBack) {
  CouponDeal d(kRules);
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ::block &b1 = *d.blk(1), &b2 = *d.blk(2);

  const double cash1 = 600;
  ASSERT_EQ(d.period(1, cash1), 0) << d.msg();
  EXPECT_NEAR(b1.blk_int_paid, kDue[0], kTol) << "the first block listed takes its whole coupon";
  EXPECT_NEAR(b2.blk_int_paid, cash1 - kDue[0], kTol) << "the second takes what is left";
  EXPECT_NEAR(d.carried(1), 0, kTol);
  EXPECT_NEAR(d.carried(2), kDue[1] - (cash1 - kDue[0]), kTol);
  EXPECT_EQ(b2.blk_int_due, 0) << "what stayed due moved into the shortfall";

  const double earned = d.carried(2) * kCoupon[1] / 100 * 30 / 360;
  const double owed = d.carried(2) + earned;
  ASSERT_EQ(d.period(2, owed + kDue[0] + kDue[1]), 0) << d.msg();
  EXPECT_NEAR(b2.blk_shortfall_int, earned, kTol);
  EXPECT_NEAR(b2.blk_shortfall_repaid, owed, kTol);
  EXPECT_NEAR(d.carried(2), 0, kTol) << "paid back with its interest";
  EXPECT_NEAR(b1.blk_int_paid, kDue[0], kTol);
  EXPECT_NEAR(b2.blk_int_paid, owed + kDue[1], kTol) << "the payback and the coupon";
  EXPECT_NEAR(d.deal.items.rules.run.cmo_deal_cash, 0, kTol);
}

// A block whose interest was last computed for an earlier period has this period's computed by
// COUPON itself, on the balance it started the period with, not on what principal left of it.
// (The end of the rules pays what the period's cash has left to the residual, so the test
// reads the interest computed and what stayed due, not the cash.)
TEST(CouponPay, ComputesAStaleCouponOnTheStartingBalance) {
  CouponDeal d("---- INTEREST\nPAY: COUPON ( \"A\" )\n");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ::block &b1 = *d.blk(1), &b2 = *d.blk(2);
  const double cash = kDue[0] + kDue[1];
  d.start_period(2, cash);
  b1.b_int_per = b2.b_int_per = 1;
  b1.blk_int_due = b2.blk_int_due = 0;
  b1.blk_curbal = kBalance[0] - 20000; // principal paid earlier in the period
  ASSERT_EQ(d.land([&] { pay_block_princ(&d.deal, 1, nullptr, d.main()->ps_blocks); }), 0) << d.msg();
  EXPECT_NEAR(b1.blk_period_int, kDue[0], kTol) << "interest on the 100,000 it started with";
  EXPECT_NEAR(b1.blk_int_paid, kDue[0], kTol);
  EXPECT_NEAR(b1.blk_int_due, 0, kTol) << "and all of it paid";
  EXPECT_NEAR(b1.blk_curbal, kBalance[0] - 20000, kTol) << "the balance is put back";
  EXPECT_NEAR(b2.blk_int_paid, kDue[1], kTol);
  EXPECT_EQ(b1.b_int_per, 2);
  EXPECT_NEAR(d.deal.items.rules.run.cmo_deal_cash, 0, kTol);
}

// Nothing is paid, and no coupon computed, when the rule's sources hold next to nothing.
TEST(CouponPay, PaysNothingFromEmptySources) {
  CouponDeal d("---- INTEREST\nPAY: COUPON ( \"A\" )\n");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ASSERT_EQ(d.period(1, 0), 0) << d.msg();
  EXPECT_EQ(d.blk(1)->blk_int_paid, 0);
  EXPECT_NEAR(d.carried(1), kDue[0], kTol) << "the unpaid coupon is carried";
}

// COUPON of class K: its blocks share what the sources hold pro rata to the interest due on
// them, and then, with what is left, pro rata to their carried interest shortfalls. 350 of the
// 700 due pays half of each coupon; the halves left are carried, earn their blocks' coupons for
// a month, and are paid back after the next coupons.
TEST(CouponPay, AClassPaysItsBlocksProRata) {
  CouponDeal d("---- INTEREST\nPAY: COUPON ( \"K\" )\n");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ::block &b1 = *d.blk(1), &b2 = *d.blk(2);
  const double due = kDue[0] + kDue[1], cash1 = 350, half = cash1 / due;
  ASSERT_EQ(d.period(1, cash1), 0) << d.msg();
  EXPECT_NEAR(b1.blk_int_paid, kDue[0] * half, kTol);
  EXPECT_NEAR(b2.blk_int_paid, kDue[1] * half, kTol);
  const double short1 = kDue[0] * (1 - half), short2 = kDue[1] * (1 - half);
  EXPECT_NEAR(d.carried(1), short1, kTol);
  EXPECT_NEAR(d.carried(2), short2, kTol);
  EXPECT_TRUE(b1.b_coupon_paid && b2.b_coupon_paid) << "the class's COUPON reached both blocks";

  const double owed1 = short1 * (1 + kCoupon[0] / 100 * 30 / 360);
  const double owed2 = short2 * (1 + kCoupon[1] / 100 * 30 / 360);
  ASSERT_EQ(d.period(2, due + owed1 + owed2), 0) << d.msg();
  EXPECT_NEAR(b1.blk_int_paid, kDue[0] + owed1, kTol);
  EXPECT_NEAR(b2.blk_int_paid, kDue[1] + owed2, kTol);
  EXPECT_NEAR(d.carried(1), 0, kTol);
  EXPECT_NEAR(d.carried(2), 0, kTol);
}

// COUPON of class K on a SWAP deal: each block is offered all of its coupon, whatever the
// rule's amount, so only the rule's source bounds the payment: with NOWHERE 1,000,000 both
// coupons (500 and 200) are paid whole; with NOWHERE 600 block 1 takes its 500 and block 2 the
// 100 left (not 600 x 5/7 and 600 x 2/7, as the pro rata share of an amount would give). The
// carried shortfall of block 1 (70) is not paid back: a SWAP deal's COUPON pays the interest
// alone. The period's collection amount is lifted to 1e20, no limit.
TEST(CouponPay, AClassOfASwapDealIsOfferedItsWholeCoupons) {
  struct Case {
    const char *rules;
    double paid[2];
  } cases[] = {
      {"---- INTEREST\nFROM: NOWHERE(1000000)\nPAY: COUPON ( \"K\" )\n", {kDue[0], kDue[1]}},
      {"---- INTEREST\nFROM: NOWHERE(600)\nPAY: COUPON ( \"K\" )\n", {kDue[0], 600 - kDue[0]}},
  };
  for (const Case &c : cases) {
    CouponDeal d(c.rules);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.deal.hdr.swap_debenture_deal = 1;
    const double carried = 70;
    d.blk(1)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = carried;
    ASSERT_EQ(d.period(1, 0), 0) << c.rules << d.msg();
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(d.blk(i + 1)->blk_int_paid, c.paid[i], kTol) << c.rules << i;
    EXPECT_EQ(d.blk(1)->blk_shortfall_repaid, 0) << c.rules;
    EXPECT_NEAR(d.carried(1), carried * (1 + kCoupon[0] / 100 * 30 / 360), kTol)
        << "the carried shortfall stays, with the month's interest it earned";
    EXPECT_NEAR(d.carried(2), kDue[1] - c.paid[1], kTol) << c.rules;
    EXPECT_EQ(cm_period_run(&d.deal).cash_after_collection, 1e20) << c.rules;
  }
}

// In a deal whose rules pay coupons the spread leaves out the interest the rules are to pay: of
// 1,000 of cash with 200 of bond value, the 700 of coupons due leave a spread of 100, all that
// FROM SPREAD(100) gives the COUPON; the first block listed takes it. (The end of the rules pays
// the cash left to the residual, so the test reads what stays due.)
TEST(CouponPay, TheSpreadLeavesOutTheCouponsDue) {
  CouponDeal d("---- INTEREST\nFROM: SPREAD(100)\nPAY: COUPON ( \"A\" )\n");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.start_period(1, 1000);
  cmo_rule_run &run = d.deal.items.rules.run;
  run.cmo_bv = 200;
  ASSERT_EQ(d.land([&] {
    for (int i = 1; i <= 2; ++i) pay_block_int(&d.deal, d.blk(i), d.deal.intstep.pay_optimal_int);
    pay_block_princ(&d.deal, 1, nullptr, d.main()->ps_blocks);
  }), 0) << d.msg();
  EXPECT_NEAR(run.rule_int_due, kDue[0] + kDue[1], kTol);
  EXPECT_NEAR(d.blk(1)->blk_int_due, kDue[0] - 100, kTol);
  EXPECT_NEAR(d.blk(2)->blk_int_due, kDue[1], kTol);
}

// Each period starts with no block marked as reached by a COUPON; a block the COUPON reaches is
// marked, one it never reaches (the sources ran dry first) is reported at the end of the rules
// with what stays due on it.
TEST(CouponPay, TheEndOfTheRulesReportsCouponsNoCouponReached) {
  CouponDeal d(kRules);
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ASSERT_EQ(d.deal.items.rules.classes.int_by_rules, 1);
  d.err()->errchk_level = 10;
  d.deal.cmo_accept_extended_index_list = 1; // nothing explains a coupon left
  ::block &b1 = *d.blk(1), &b2 = *d.blk(2);
  const std::string block2 = "missing \"pay: COUPON\", or insufficient $ 200.00";
  const std::string block1 = "missing \"pay: COUPON\", or insufficient $ 500.00";
  {
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.period(1, kDue[0]), 0) << d.msg();
    EXPECT_TRUE(b1.b_coupon_paid) << "block 1 took all the cash";
    EXPECT_FALSE(b2.b_coupon_paid) << "so the COUPON stopped before block 2";
    EXPECT_FALSE(trap.took(block1));
    EXPECT_TRUE(trap.took(block2)) << (trap.messages.empty() ? "" : trap.messages[0]);
  }
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.period(2, 0), 0) << d.msg();
  EXPECT_FALSE(b1.b_coupon_paid) << "the mark of the first period was cleared";
  EXPECT_TRUE(trap.took(block1)) << "no cash: nothing was reached";
}

} // namespace

namespace {

// COUPON of class K (blocks 1 and 2, owed 3,000 and 1,200, under parent P) while a FROM CLASS
// list is the rule's source and no allocation has run: the period's 5,000 of cash goes through
// K's account, the blocks take their 4,200, and the 800 left returns to the cash; K and P have
// 4,200 less interest to pay.
constexpr int32_t kPayCoupon = 7, kFromClass = 5; // codes of pay_list and of the FROM kinds

struct AccountDeal : ClassTree, RuleRecordBuilder {
  classp k, p;
  prp *coupon;
  AccountDeal() : ClassTree(2) {
    k = ground("K", CMO_CS_RULES, {1, 2});
    p = parent("P", {k});
    k->class_alloc_int = p->class_alloc_int = 4200;
    blk(1)->blk_int_due = 3000;
    blk(2)->blk_int_due = 1200;
    blk(1)->blk_curbal = blk(2)->blk_curbal = 100000;
    coupon = record(kPayCoupon, {{{0}}});
    ItemModel::set_name(coupon->pr_segs[0]->pra_trname, "K");
    coupon->pr_paywhat = CMO_PW_INTEREST;
    deal.curper = 3;
    deal.clock.curper_anchor_date = 20240125;
    source(k, 0);
    run().cmo_deal_cash = 5000;
  }
};

TEST(CouponPay, AClassPaysThroughItsAccountFromTheCash) {
  AccountDeal d;
  ASSERT_EQ(d.land([&] { coupon_pay(&d.deal, d.coupon); }), 0) << d.msg();
  EXPECT_NEAR(d.blk(1)->blk_int_paid, 3000, kTol);
  EXPECT_NEAR(d.blk(2)->blk_int_paid, 1200, kTol);
  EXPECT_NEAR(d.run().cmo_deal_cash, 800, kTol) << "what the blocks did not take";
  EXPECT_EQ(d.k->class_account, 0);
  EXPECT_EQ(d.run().cmo_from_amt, 0);
  EXPECT_NEAR(d.k->class_alloc_int, 0, kTol);
  EXPECT_NEAR(d.p->class_alloc_int, 0, kTol) << "the ancestors too";
  EXPECT_TRUE(d.blk(1)->b_coupon_paid && d.blk(2)->b_coupon_paid);
}

// The FROM CLASS list must hold a class within its first three arguments; a refused list moves
// no cash into the class account.
TEST(CouponPay, TheClassListMustNameAClass) {
  struct Case {
    RuleRecordBuilder::Segments from;
    const char *message;
  } cases[] = {
      {{{}}, "PAY_COUPON: must from mother class!"},
      {{{0}}, "PAY_COUPON: bad from rule!"},
      {{{0, 0}}, "PAY_COUPON: bad from rule!"},
  };
  for (const Case &c : cases) {
    AccountDeal d;
    d.run().src.src_class_clause = d.record(kFromClass, c.from);
    TakingTrap trap(&d.deal);
    coupon_pay(&d.deal, d.coupon);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
    EXPECT_EQ(d.run().cmo_deal_cash, 5000) << c.message;
    EXPECT_EQ(d.k->class_account, 0) << c.message;
  }
}

} // namespace
