// Accrual and accretion: ACCRUE, RETURN_ACCRUAL and CLASS ACCRUE on the pay-action deal (blocks
// A#1, A#2 and B, no class tree unless a test adds one), each rule's action run with hand-set
// interest, accretions and funds, so that every amount can be worked out by hand.
#include "payment/actions/accrual_pay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "payment/actions/dispatcher.h"
#include "payment/actions/pay_fixture.h"
#include "payment/interest/block_earnings.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kTol = 1e-6;

// The deal with one rule, the funds of a period that has not distributed anything yet, and the
// rule's action to run by hand.
struct AccrualDeal : PayDeal {
  explicit AccrualDeal(const std::string &rule) : PayDeal(rule) {}
  payrule *rule() { return main()->ps_blocks; }
  const prp *pay() { return rule()->pb_pay; }
  void period_funds(double cash, double from_amt) {
    funds(cash);
    run().cmo_from_amt = from_amt;
  }
  int accrue() { return land([&] { cmo_accrue(&deal, rule(), pay()); }); }
  int return_accrual() { return land([&] { cmo_return_accrual(&deal, rule(), pay()); }); }
};

// ACCRUE of block B: what it accretes, the rate it records at the end of a closing-schedule
// run, and what the rule, the period's accrual and the deal's cash gain.
TEST(Accrue, AccretesTheBlocksInterest) {
  struct Case {
    const char *rule;
    double balance, int_paid, accreted; // block B before the action
    int32_t months;                     // the deal's payment frequency
    double accretes, rate;
    const char *reason;
  } cases[] = {
      {"PAY: ACCRUE ( \"B\" )", 100000, 1000, 300, 1, 700, 7.5,
       "the interest of the period not yet accreted, at the known coupon"},
      {"PAY: ACCRUE ( BY 500 , \"B\" )", 100000, 1000, 0, 3, 500, 500.0 / 100000 * 1200 / 3,
       "BY 500 on 100,000 paid quarterly records 2 percent"},
      {"PAY: ACCRUE ( BY 500 , \"B\" )", 0, 0, 0, 1, 500, 0,
       "BY on a block without balance records no rate"},
      {"PAY: ACCRUE ( AT 7.5 , \"B\" )", 1000, 0, 0, 1, 6.25, 7.5,
       "AT its own rate earns 1,000 x 7.5 % x 30/360"},
      {"PAY: ACCRUE ( MAX 100010 , \"B\" )", 100000, 1000, 0, 1, 10, 7.5,
       "MAX caps the accretion at the room left under the ceiling"},
      {"PAY: ACCRUE ( \"B\" )", 100000, 200, 300, 1, 0,  7.5,
       "more accreted than the interest accretes nothing, not less"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    AccrualDeal d(c.rule);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    ::block &b = *d.blk(3);
    b.blk_curbal = c.balance;
    b.blk_int_paid = c.int_paid;
    b.blk_accrual = c.accreted;
    b.blk_known_coupon = 7.5;
    b.blk_curcpn = 7.5;
    b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
    b.b_ndays_accrue = 30;
    d.deal.clock.clock_months = c.months;
    d.deal.closing_sched_flag = 1;
    d.deal.clock.endper = d.deal.curper;
    d.period_funds(50, 50);
    ASSERT_EQ(d.accrue(), 0) << d.msg();
    EXPECT_NEAR(b.blk_curbal, c.balance + c.accretes, kTol);
    EXPECT_NEAR(b.blk_accrual, c.accreted + c.accretes, kTol);
    EXPECT_NEAR(b.blk_prin_paid, -c.accretes, kTol) << "negative principal";
    EXPECT_NEAR(b.blk_cash, -c.accretes, kTol);
    EXPECT_NEAR(b.blk_accrue_rate, c.rate, kTol);
    EXPECT_NEAR(d.run().cmo_from_amt, 50 + c.accretes, kTol) << "the rule may pay it on";
    EXPECT_NEAR(d.run().cmo_accrual, c.accretes, kTol);
    EXPECT_NEAR(d.run().src.src_accrual, c.accretes, kTol) << "as accrual of its FROM amount";
    EXPECT_NEAR(d.run().cmo_deal_cash, 50 + c.accretes, kTol) << "the interest cash stays";
  }
}

// AT another rate than the coupon: the block accretes at the AT rate, which becomes its current
// rate and is not put back. The next period's earnings of the fixed-rate block start from its
// coupon again.
TEST(Accrue, AnAtRateBecomesTheBlocksRateUntilItsNextCouponRead) {
  AccrualDeal d("PAY: ACCRUE ( AT 12 , \"B\" )");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ::block &b = *d.blk(3);
  b.blk_origcpn = b.blk_curcpn = 7.5;
  b.blk_curbal = 1000;
  b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
  b.b_ndays_accrue = 30;
  d.period_funds(0, 0);
  ASSERT_EQ(d.accrue(), 0) << d.msg();
  EXPECT_NEAR(b.blk_curbal, 1010, kTol) << "1,000 x 12 % x 30/360 accreted";
  EXPECT_EQ(b.blk_curcpn, 12) << "the AT rate stays the block's rate";
  EXPECT_NEAR(cmo_earnings_on_block(&d.deal, &b, 30, 0), 1010 * 0.01, kTol)
      << "later earnings of the period run at it";
  d.deal.curper = 2;
  EXPECT_NEAR(cmo_earnings_on_block(&d.deal, &b, 30, 1), 1010 * 0.075 / 12, kTol)
      << "the next period's interest is at the coupon";
  EXPECT_EQ(b.blk_curcpn, 7.5);
}

// A ceiling already reached ends the action at that block: the blocks after it are left alone.
TEST(Accrue, AReachedCeilingLeavesTheLaterBlocksAlone) {
  AccrualDeal d("PAY: ACCRUE ( MAX 1000000 , \"B\" , \"A#1\" )");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.blk(3)->blk_curbal = 999999.99996;
  d.blk(3)->blk_int_paid = 100;
  d.blk(1)->blk_int_paid = 100;
  d.period_funds(0, 0);
  ASSERT_EQ(d.accrue(), 0) << d.msg();
  EXPECT_NEAR(d.blk(3)->blk_curbal, 999999.99996, 1e-9);
  EXPECT_EQ(d.blk(1)->blk_curbal, 100) << "not reached";
  EXPECT_EQ(d.run().cmo_accrual, 0);
}

// Where the accretion's cash goes: with the block's class the class's account takes it, a rule
// that pays EXCHANGE tranches credits it nowhere, and otherwise it stays with the deal's cash.
TEST(Accrue, TheCashGoesToTheClassOrStaysWithTheDeal) {
  struct Case {
    bool with_class, exchange;
    double deal_cash, class_account;
    const char *reason;
  } cases[] = {
      {false, false, 100 + 70, 0, "no class: the deal's cash"},
      {true, false, 100, 70, "the block's class holds the accrual cash"},
      {false, true, 100, 0, "EXCHANGE: no cash"},
      {true, true, 100, 0, "EXCHANGE with a class: no cash either"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    AccrualDeal d("PAY: ACCRUE ( \"B\" )");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    cmo_class k;
    std::snprintf(k.class_name.text, sizeof k.class_name.text, "K");
    k.class_named_by_rule = 1;
    if (c.with_class) d.blk(3)->blk_classp = &k;
    d.rule()->pb_exchange = c.exchange;
    d.blk(3)->blk_int_paid = 70;
    d.period_funds(100, 100);
    ASSERT_EQ(d.accrue(), 0) << d.msg();
    EXPECT_NEAR(d.run().cmo_deal_cash, c.deal_cash, kTol);
    EXPECT_NEAR(k.class_account, c.class_account, kTol);
    EXPECT_NEAR(d.blk(3)->blk_curbal, 40 + 70, kTol);
    EXPECT_NEAR(d.run().src.src_accrual, c.with_class ? 0 : 70, kTol)
        << "only an accretion without a class joins the FROM accrual";
    d.blk(3)->blk_classp = nullptr;
  }
}

// Under a FROM class list the list's first class takes the accrual cash, past a percentage
// written before it; a list that ends among such leading arguments names no class and is
// refused.
TEST(Accrue, AFromClassListsFirstClassTakesTheCash) {
  struct Case {
    int32_t leading; // arguments before the class number that name no class
    bool refused;
  } cases[] = {{0, false}, {1, false}, {2, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.leading);
    AccrualDeal d("PAY: ACCRUE ( \"B\" )");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    cmo_class own, listed;
    own.class_no = 1;
    listed.class_no = 2;
    own.class_next = &listed;
    own.class_named_by_rule = 1;
    d.deal.items.cmo_classp_list = &own;
    d.deal.items.cmo_nclasses = 2;
    d.blk(3)->blk_classp = &own;
    prap pct[2], cls;
    pct[0].pra_code = pct[1].pra_code = PRA_CODE_AMOUNT;
    cls.pra_code = listed.class_no;
    pct[0].pra_next = c.leading > 1 ? &pct[1] : &cls;
    pct[1].pra_next = c.refused ? nullptr : &cls;
    prap *first = c.leading > 0 ? &pct[0] : &cls;
    prp from;
    from.pr_nsegs = 1;
    from.pr_segs = &first;
    d.blk(3)->blk_int_paid = 70;
    d.period_funds(100, 100);
    d.run().src.src_class_clause = &from;
    const int value = d.accrue();
    d.run().src.src_class_clause = nullptr;
    from.pr_segs = nullptr;
    d.blk(3)->blk_classp = nullptr;
    d.deal.items.cmo_classp_list = nullptr;
    if (c.refused) {
      EXPECT_NE(value, 0);
      EXPECT_NE(d.msg().find("Expecting Class name after"), std::string::npos) << d.msg();
      continue;
    }
    ASSERT_EQ(value, 0) << d.msg();
    EXPECT_NEAR(listed.class_account, 70, kTol);
    EXPECT_NEAR(own.class_account, 0, kTol) << "not the block's own class";
  }
}

// RETURN_ACCRUAL gives what the blocks accreted back, within the period's accrual and the
// rule's available amount, pro rata to what each accreted.
TEST(ReturnAccrual, ReturnsTheAccretionsProRata) {
  // Blocks A#1 and A#2 accreted 80 and 40 (120); 50 of accrual is left, 80 is available.
  const double total = 120, returned = 50;
  const double share[] = {returned * 80 / total, returned * 40 / total};
  for (const bool interest : {false, true}) {
    SCOPED_TRACE(interest ? "as interest" : "as principal");
    AccrualDeal d(interest ? "PAY: RETURN_ACCRUAL ( INTEREST \"A#1\" , \"A#2\" )"
                           : "PAY: RETURN_ACCRUAL ( \"A#1\" , \"A#2\" )");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.blk(1)->blk_accrual = 80;
    d.blk(2)->blk_accrual = 40;
    d.period_funds(200, 80);
    d.run().cmo_accrual = returned;
    ASSERT_EQ(d.return_accrual(), 0) << d.msg();
    const double balance[] = {100, 60};
    for (int n = 1; n <= 2; ++n) {
      const ::block &b = *d.blk(n);
      const double s = share[n - 1];
      EXPECT_NEAR(b.blk_accrual, (n == 1 ? 80 : 40) - s, kTol) << n;
      EXPECT_NEAR(b.blk_cash, s, kTol) << n;
      EXPECT_NEAR(b.blk_int_paid, interest ? s : 0, kTol) << n;
      EXPECT_NEAR(b.blk_prin_paid, interest ? 0 : s, kTol) << n;
      EXPECT_NEAR(b.blk_curbal, balance[n - 1] - (interest ? 0 : s), kTol) << n;
    }
    EXPECT_NEAR(d.run().cmo_accrual, 0, kTol);
    EXPECT_NEAR(d.run().cmo_from_amt, 80 - returned, kTol);
    EXPECT_NEAR(d.run().cmo_deal_cash, 200 - returned, kTol);
  }
}

// Nothing accreted in the period, or no accrual left: nothing moves.
TEST(ReturnAccrual, NothingToReturnMovesNothing) {
  struct Case {
    double accreted, accrual;
    const char *reason;
  } cases[] = {{0, 50, "the blocks accreted nothing"}, {80, 0, "the period has no accrual"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    AccrualDeal d("PAY: RETURN_ACCRUAL ( \"A#1\" )");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.blk(1)->blk_accrual = c.accreted;
    d.period_funds(200, 80);
    d.run().cmo_accrual = c.accrual;
    ASSERT_EQ(d.return_accrual(), 0) << d.msg();
    EXPECT_EQ(d.blk(1)->blk_curbal, 100);
    EXPECT_EQ(d.blk(1)->blk_accrual, c.accreted);
    EXPECT_EQ(d.run().cmo_deal_cash, 200);
  }
}

// The class bookings: class K (account 100, parent P) received 300 of interest and still has 200
// to pay. CLASS ACCRUE accretes the 500; the interest it was paid turns into 300 of negative
// interest to pay, of which its account can give only 100 back to P.
struct ClassDeal : PayDeal {
  cmo_class p, k;
  ClassDeal() : PayDeal("PAY: SEQUENTIAL ( \"B\" )") {
    std::snprintf(p.class_name.text, sizeof p.class_name.text, "P");
    std::snprintf(k.class_name.text, sizeof k.class_name.text, "K");
    p.class_no = 1;
    k.class_no = 2;
    p.class_next = &k;
    k.class_parent = &p;
    p.class_named_by_rule = 1;
    deal.items.cmo_classp_list = &p;
    deal.items.cmo_nclasses = 2;
    k.class_curbal = 1000;
    k.class_account = 100;
    k.class_pay.class_int_recv = 300;
    k.class_alloc_int = 200;
  }
  ~ClassDeal() { deal.items.cmo_classp_list = nullptr; }
  // CLASS ACCRUE of class K, as the dispatcher hands it over.
  int class_accrue() {
    prp record;
    prap arg;
    arg.pra_code = k.class_no;
    prap *sections[] = {&arg};
    record.pr_class = 1;
    record.pr_nsegs = 1;
    record.pr_segs = sections;
    const int value = land([&] { class_accrue_pay(&deal, &record); });
    record.pr_segs = nullptr;
    return value;
  }
};

TEST(ClassAccrue, GivesThePaidInterestBackToThePayingClass) {
  ClassDeal d;
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ASSERT_EQ(d.class_accrue(), 0) << d.msg();
  const cmo_class &k = d.k;
  EXPECT_NEAR(k.class_curbal, 1500, kTol);
  EXPECT_NEAR(k.class_pay.class_accreted, 500, kTol);
  EXPECT_NEAR(k.class_pay.class_prin_recv, -500, kTol);
  EXPECT_NEAR(d.p.class_account, 100, kTol) << "at most what K's account holds";
  EXPECT_NEAR(k.class_account, 0, kTol);
  EXPECT_NEAR(k.class_pay.class_int_recv, 300 + 500 - 100, kTol);
  EXPECT_NEAR(k.class_alloc_int, 200 - 500 + 100, kTol);
}

// A class that received no interest accretes what it has to pay without a paying class; one
// that did needs one.
TEST(ClassAccrue, APaidClassNeedsAPayingClass) {
  ClassDeal unpaid;
  unpaid.k.class_parent = nullptr;
  unpaid.k.class_pay.class_int_recv = 0;
  ASSERT_EQ(unpaid.class_accrue(), 0) << unpaid.msg();
  EXPECT_NEAR(unpaid.k.class_curbal, 1200, kTol);
  EXPECT_NEAR(unpaid.k.class_alloc_int, 0, kTol);
  EXPECT_NEAR(unpaid.k.class_account, 100, kTol);

  ClassDeal paid;
  paid.k.class_parent = nullptr;
  EXPECT_NE(paid.class_accrue(), 0);
  EXPECT_NE(paid.msg().find(CMO_MSG_CLASS_ACCRUE_NEED_FROM), std::string::npos) << paid.msg();
  EXPECT_EQ(paid.k.class_curbal, 1000) << "nothing booked";
}

} // namespace
