// Paying one block: the cap of each pay-what kind, the bookings on the block, the amount left
// unpaid, the rounding of a balance left below 0.0005 and the errors. The sources are NOWHERE
// with 1,000, so what the block takes is what the sources give.
#include "payment/actions/pay_block.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "payment/actions/pay_fixture.h"
#include "payment/rules/expectations.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-9;

struct OneBlock : PayDeal {
  OneBlock() : PayDeal("") {
    run().cmo_from_amt = 1000;
    run().src.src_nowhere = 1;
    run().src.src_nowhere_amt = 1000;
    run().cmo_deal_cash = 500;
  }
  blkp b() { return blk(1); }
  cmo_class cls; // a class the case may give the block
  const prp *clause = nullptr;  // the PAY record the case pays by; none by default
  const prap *arg = nullptr;    // the argument that named the block; none by default
  double left = -1;
  int pay(double amount, int32_t paywhat) {
    return land([&] { left = pay_one_block_prap(&deal, clause, arg, b(), amount, paywhat); });
  }
};

TEST(PayOneBlock, CapsAndBookingsByKind) {
  struct Case {
    int32_t paywhat;
    double amount;
    std::function<void(blkp)> setup;
    double left;
    std::function<void(OneBlock &)> check;
    const char *reason;
  } cases[] = {
      {CMO_PW_PRINCIPAL, 150, nullptr, 50,
       [](OneBlock &d) {
         EXPECT_NEAR(d.b()->blk_prin_paid, 100, kTol);
         EXPECT_EQ(d.b()->blk_curbal, 0);
       },
       "PRINCIPAL to a balance of 100 with 150 asked pays 100"},
      {CMO_PW_PRINCIPAL, 150, [](blkp b) { b->blk_curbal = 0.0004; }, 150, nullptr,
       "PRINCIPAL to a balance of 0.0004 returns the whole amount"},
      {CMO_PW_INTSHORT, 80, nullptr, 80, nullptr,
       "INTSHORT to a block without a carried interest shortfall pays nothing"},
      {CMO_PW_LOSS_INTEREST, 80, nullptr, 0, nullptr,
       "LOSS_INTEREST to a block with no interest paid or due returns 0"},
      {CMO_PW_LOSS_INTEREST, 30,
       [](blkp b) {
         b->blk_int_due = 20;
         b->blk_int_paid = 50;
       },
       0,
       [](OneBlock &d) {
         EXPECT_NEAR(d.b()->blk_int_due, 0, kTol);
         EXPECT_NEAR(d.b()->blk_int_paid, 40, kTol);
         EXPECT_NEAR(d.b()->blk_loss_int, 30, kTol);
         EXPECT_NEAR(d.run().cmo_deal_cash, 500 + 10, kTol) << "the excess over the due returns";
       },
       "LOSS_INTEREST of 30 over 20 due and 50 paid"},
      {CMO_PW_INTSHORT_NSINT, 40,
       [](blkp b) {
         b->blk_accum_shortfall[5] = 10;
         b->blk_accum_shortfall[6] = 30;
       },
       0,
       [](OneBlock &d) {
         EXPECT_NEAR(d.b()->blk_accum_shortfall[5], 0, kTol);
         EXPECT_NEAR(d.b()->blk_accum_shortfall[6], 0, kTol);
         EXPECT_NEAR(d.b()->blk_int_paid, 40, kTol);
         EXPECT_NEAR(d.b()->blk_nsint_net, -40, kTol);
         EXPECT_EQ(d.b()->blk_has_cur_nsints, 1);
       },
       "INTSHORT_NSINT of 40 against kind 5 to 8 shortfalls of 10, 30, 0, 0 books 10 and 30"},
      {CMO_PW_NEGAM, 100,
       [](blkp b) {
         b->blk_int_due = 30;
         b->blk_int_paid = 50;
         b->blk_prin_paid = 25;
       },
       0,
       [](OneBlock &d) {
         EXPECT_NEAR(d.b()->blk_int_due, 0, kTol);
         EXPECT_NEAR(d.b()->blk_int_paid, 0, kTol);
         EXPECT_NEAR(d.b()->blk_prin_paid, 5, kTol) << "20 comes off principal paid";
         EXPECT_NEAR(d.b()->blk_curbal, 200, kTol) << "the balance grows by the NEGAM";
         EXPECT_NEAR(d.run().cmo_deal_cash, 500 + 70, kTol) << "without a class 70 goes to the cash";
       },
       "NEGAM of 100 on 30 due and 50 paid"},
      {CMO_PW_PRINCIPAL, 40,
       [](blkp b) { b->blk_notional = 4; }, 0,
       [](OneBlock &d) {
         EXPECT_NEAR(d.b()->blk_curbal, 60, kTol);
         EXPECT_NEAR(d.run().cmo_from_amt, 1000, kTol) << "no source is drawn on";
       },
       "PRINCIPAL to a notional block paid by rules lowers its balance"},
      {CMO_PW_WRITEUP_PRINCSHORT_LOSS, 30,
       [](blkp b) {
         b->blk_princshort_accum = 20;
         b->blk_curbal = 0;
       },
       10,
       [](OneBlock &d) {
         EXPECT_NEAR(d.b()->blk_curbal, 20, kTol);
         EXPECT_NEAR(d.b()->blk_princshort_accum, 0, kTol);
         EXPECT_NEAR(d.b()->blk_princ_loss, -20, kTol);
       },
       "WRITEUP_PRINCSHORT_LOSS up to the accumulated shortfall"},
  };
  for (const Case &c : cases) {
    OneBlock d;
    if (c.setup) c.setup(d.b());
    ASSERT_EQ(d.pay(c.amount, c.paywhat), 0) << c.reason << ": " << d.msg();
    EXPECT_NEAR(d.left, c.left, kTol) << c.reason;
    if (c.check) c.check(d);
  }
}

// The booking of the shortfall and loss kinds, with and without the block's class settings.
TEST(PayOneBlock, ShortfallAndLossBookings) {
  struct Case {
    int32_t paywhat;
    double amount;
    std::function<void(OneBlock &)> setup;
    double left;
    std::function<void(blkp)> check;
    const char *reason;
  } cases[] = {
      {CMO_PW_INTSHORT, 50,
       [](OneBlock &d) {
         d.cls.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_AS_BALANCE;
         d.b()->blk_classp = &d.cls;
         d.b()->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 30;
       },
       20,
       [](blkp b) {
         EXPECT_NEAR(b->blk_curbal, 70, kTol) << "paid back as balance";
         EXPECT_NEAR(b->blk_prin_paid, 30, kTol);
         EXPECT_NEAR(b->blk_intshort_as_bal, 30, kTol);
         EXPECT_NEAR(b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST], 0, kTol);
         EXPECT_EQ(b->blk_int_paid, 0);
       },
       "INTSHORT of a class that earns AS_BALANCE"},
      {CMO_PW_PRINCSHORT_LOSS, 50,
       [](OneBlock &d) {
         d.cls.class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] = CMO_PAYBACK_AS_INTEREST;
         d.b()->blk_classp = &d.cls;
         d.b()->blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS] = 40;
         d.b()->blk_princ_loss = 10;
       },
       0,
       [](blkp b) {
         EXPECT_NEAR(b->blk_prin_paid, 10, kTol) << "the period's own loss is principal";
         EXPECT_NEAR(b->blk_int_paid, 40, kTol) << "the carried shortfall is paid AS_INTEREST";
         EXPECT_NEAR(b->blk_princshort_paidback, 50, kTol);
         EXPECT_NEAR(b->blk_princ_loss, -40, kTol);
       },
       "PRINCSHORT_LOSS of 50 over a carried 40 and the period's 10"},
      {CMO_PW_COUPONCAP_SHORT, 40,
       [](OneBlock &d) { d.b()->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP] = 25; }, 15,
       [](blkp b) {
         EXPECT_NEAR(b->blk_int_paid, 25, kTol);
         EXPECT_NEAR(b->blk_cpcap_paidback, 25, kTol);
         EXPECT_NEAR(b->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP], 0, kTol);
       },
       "COUPONCAP_SHORT up to the carried coupon-cap shortfall"},
      {CMO_PW_COUPONCAP_SHORT, 40,
       [](OneBlock &d) {
         d.b()->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP] = 25;
         d.b()->blk_paid_down = 1;
       },
       40, nullptr, "a paid-down block takes no COUPONCAP_SHORT"},
      {CMO_PW_WRITEDOWN, 30, nullptr, 0,
       [](blkp b) {
         EXPECT_NEAR(b->blk_curbal, 70, kTol);
         EXPECT_NEAR(b->blk_princ_loss, 30, kTol);
         EXPECT_NEAR(b->blk_princshort_accum, 30, kTol);
         EXPECT_NEAR(b->blk_wd_period, 30, kTol);
         EXPECT_EQ(b->blk_wd_flags & 1, 1);
       },
       "WRITEDOWN lowers the balance and books the loss"},
  };
  for (const Case &c : cases) {
    OneBlock d;
    if (c.setup) c.setup(d);
    ASSERT_EQ(d.pay(c.amount, c.paywhat), 0) << c.reason << ": " << d.msg();
    EXPECT_NEAR(d.left, c.left, kTol) << c.reason;
    if (c.check) c.check(d.b());
  }
}

TEST(PayOneBlock, NothingToPayFromLeavesTheBlockAlone) {
  for (double from : {0.00004, 1000.0}) {
    OneBlock d;
    d.run().cmo_from_amt = from;
    const double amount = from > 1 ? 0.00004 : 50;
    ASSERT_EQ(d.pay(amount, CMO_PW_PRINCIPAL), 0) << d.msg();
    EXPECT_EQ(d.left, 0) << from;
    EXPECT_EQ(d.b()->blk_curbal, 100) << from;
  }
}

// The first principal payment is dated only above 0.05.
TEST(PayOneBlock, FirstPrincipalPaymentDate) {
  struct Case {
    double amount;
    int32_t date;
  } cases[] = {{0.05, 99999999}, {0.06, 20240125}};
  for (const Case &c : cases) {
    OneBlock d;
    d.b()->blk_princpmt_date = 99999999;
    ASSERT_EQ(d.pay(c.amount, CMO_PW_PRINCIPAL), 0) << d.msg();
    EXPECT_EQ(d.b()->blk_princpmt_date, c.date) << c.amount;
  }
}

// A balance left below 0.0005 (and below the block's paydown tolerance) becomes 0, unless the
// block is notional or keeps its balance.
TEST(PayOneBlock, BalanceLeftBelowHalfACentIsRounded) {
  struct Case {
    uint8_t keep;
    double after;
  } cases[] = {{0, 0.0}, {1, 0.0003}};
  for (const Case &c : cases) {
    OneBlock d;
    d.b()->blk_paydown_tol = 1;
    d.b()->blk_keep_balance = c.keep;
    ASSERT_EQ(d.pay(100 - 0.0003, CMO_PW_PRINCIPAL), 0) << d.msg();
    EXPECT_NEAR(d.b()->blk_curbal, c.after, 1e-12) << int(c.keep);
  }
}

// In a month in which the block pays no interest (a block paying at payment-rule dates, in a
// quarterly deal's second period) SUBJECT NON_MONTHLY ENFORCE refuses the payment, ASIS pays it
// quietly, and without either the payment is made and, by the deal's dating and main asset type,
// reported as a graded check of level 10.
TEST(PayOneBlock, NonPayingMonths) {
  struct Case {
    int32_t rulekey;
    int32_t asset_type; // the deal's main asset type; 0 none given
    int32_t sel, date_a, date_b;
    double left;
    bool reported;
    const char *why;
  } cases[] = {
      {CMO_PRK_ENFORCE, 0, 0, 0, 0, 50, false, "ENFORCE refuses"},
      {CMO_PRK_ASIS, 0, 0, 0, 0, 0, false, "ASIS pays quietly"},
      {0, 0, 0, 0, 0, 0, true, "old deal without a main asset type"},
      {0, 1, 0, 0, 0, 0, false, "old deal of asset type 1"},
      {0, 1, 0, 19980501, 0, 0, true, "dated by date a after 19980430"},
      {0, 1, 0, 19980430, 0, 0, false, "date a on 19980430 is old"},
      {0, 1, 1, 0, 20000501, 0, true, "dated by date b after 20000430"},
      {0, 1, 1, 0, 20000430, 0, false, "date b on 20000430 is old"},
  };
  for (const Case &c : cases) {
    OneBlock d;
    d.deal.clock.dci.dci_freq = 3;
    cm_setup_deal_abs_clock_info(&d.deal);
    int32_t per = 2;
    while (per < 6 && cm_is_payrule_per(&d.deal, per, nullptr)) ++per;
    ASSERT_LT(per, 6) << "a period that is not a payment-rule period";
    d.deal.curper = per;
    d.b()->blk_pay_at_payrule_dates = 1;
    d.run().expect_rulekey = c.rulekey;
    if (c.asset_type) d.deal.hdr.asset_types = {c.asset_type};
    d.deal.intstep.intchk_sel = c.sel;
    d.deal.intstep.intchk_date_a = c.date_a;
    d.deal.intstep.intchk_date_b = c.date_b;
    d.deal.errp->errchk_level = CMO_ERRCHK_MODERATE;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.pay(50, CMO_PW_PRINCIPAL), 0) << d.msg();
    EXPECT_NEAR(d.left, c.left, kTol) << c.why;
    EXPECT_NEAR(d.b()->blk_curbal, 100 - (50 - c.left), kTol) << c.why;
    EXPECT_EQ(trap.took("$50.00 as PRINCIPAL in non-paying month"), c.reported) << c.why;
  }
}

// The check after an explicit WRITEDOWN has level 10 (12 in a child deal) for a deal dated
// recently and 20 for an older one; where it applies, a writedown in a period without losses is
// reported, and the writedown is booked either way.
TEST(PayOneBlock, WritedownCheckLevel) {
  struct Case {
    int32_t errchk_level;
    int32_t date_a;
    bool child;
    bool checked;
  } cases[] = {
      {CMO_ERRCHK_MODERATE, 19990101, false, true},
      {CMO_ERRCHK_MODERATE, 19990101, true, false},
      {CMO_ERRCHK_EXTENDED, 19990101, true, true},
      {CMO_ERRCHK_EXTENDED, 19980101, false, false},
      {CMO_ERRCHK_LIGHT, 19980101, false, true},
  };
  for (const Case &c : cases) {
    OneBlock d;
    cmo parent;
    if (c.child) d.deal.parent = &parent;
    d.deal.intstep.intchk_date_a = c.date_a;
    d.deal.errp->errchk_level = c.errchk_level;
    d.deal.cmo_accept_extended_index_list = 1; // the run does not explain index differences
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.pay(30, CMO_PW_WRITEDOWN), 0) << d.msg();
    EXPECT_EQ(trap.took("occurs with no losses"), c.checked)
        << c.errchk_level << " " << c.date_a << " " << c.child;
    EXPECT_NEAR(d.b()->blk_curbal, 70, kTol);
  }
}

// The kinds without a block payment are refused; without a clause the plain error routine
// reports it (there is no argument to name), and a taken error pays nothing.
TEST(PayOneBlock, BadPayWhat) {
  for (int32_t paywhat : std::initializer_list<int32_t>{CMO_PW_ALLOCSHORT, CMO_PW_ENTIRETY, CMO_PW_WDBAL_ENTIRETY, 40}) {
    OneBlock d;
    EXPECT_NE(d.pay(10, paywhat), 0) << paywhat;
    EXPECT_NE(d.msg().find("PAY_ONE_BLOCK: bad pay_what"), std::string::npos) << d.msg();
  }
  OneBlock d;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.pay(10, CMO_PW_ALLOCSHORT), 0) << d.msg();
  EXPECT_TRUE(trap.took("PAY_ONE_BLOCK: bad pay_what"));
  EXPECT_EQ(d.left, 10);
  EXPECT_EQ(d.b()->blk_curbal, 100);
  EXPECT_NEAR(d.run().cmo_from_amt, 1000, kTol);
}

// A PAY record with a waterfall-report action: before anything else the period's source balance
// of the action keeps the largest from-amount seen (here the sub-account V2's 250), and what the
// block was paid is added to the action's amount of the period and to the record's variable V1
// (which held 5). Nothing paid adds nothing, but the source balance is still noted.
TEST(PayOneBlock, WaterfallReportAndVariableOfTheRecord) {
  struct Case {
    double from_before; // the period's source balance before the payment
    double sources;     // what the rule's sources hold
    double balance;     // of block 1
    double from_after, amount_after, v1_after, left;
    const char *why;
  } cases[] = {
      {100, 1000, 100, 250, 30, 35, 0, "a paid 30 is noted; 250 is above the 100 seen"},
      {400, 1000, 100, 400, 30, 35, 0, "a larger source balance seen earlier stays"},
      {100, 0.00004, 100, 250, 0, 5, 0, "empty sources pay nothing, the source is still noted"},
      {100, 1000, 0.0004, 250, 0, 5, 30, "a paid-down block is not paid; nothing is noted paid"},
  };
  for (const Case &c : cases) {
    OneBlock d;
    d.deal.clock.startper = 1; // the period's slot is curper - startper + 1 = 1
    cm_symvar_entry(&d.deal, 1)->sv_value = 5;
    cm_symvar_entry(&d.deal, 2)->sv_value = 250;
    double from_bals[3] = {0, c.from_before, 0}, amounts[3] = {0, 0, 0};
    wtrap w;
    w.from_bals = from_bals;
    w.amounts = amounts;
    cm_append_wtrf(&d.deal, &w.from_list, CMO_WTRF_SUBACCOUNT, 2, nullptr);
    prp record;
    record.pr_paywhat = CMO_PW_PRINCIPAL;
    record.pr_var = 1;
    record.pr_wtrap = &w;
    d.clause = &record;
    d.run().cmo_from_amt = c.sources;
    d.b()->blk_curbal = c.balance;
    const int err = d.pay(30, CMO_PW_OF_CLAUSE);
    cm_free_wtrf_list(&d.deal, &w.from_list);
    ASSERT_EQ(err, 0) << c.why << ": " << d.msg();
    EXPECT_NEAR(d.left, c.left, kTol) << c.why;
    EXPECT_EQ(from_bals[1], c.from_after) << c.why;
    EXPECT_NEAR(amounts[1], c.amount_after, kTol) << c.why;
    EXPECT_EQ(amounts[0] + amounts[2] + from_bals[0] + from_bals[2], 0) << c.why << ": other periods";
    EXPECT_NEAR(cm_symvar_entry(&d.deal, 1)->sv_value, c.v1_after, kTol) << c.why;
  }
}

// NEGAM raises the balance of the argument's BALANCE_TO target (block 3, balance 40) when the
// argument names one, else the paid block's own; it offsets the paid block's interest due, then
// its interest paid, then its principal paid, and what it takes back goes to the block's class
// account (or, without a class, to the period's cash of 500). With principal only, the whole
// amount comes back out of principal paid.
TEST(PayOneBlock, NegamBookings) {
  struct Case {
    double amount;
    bool to_target, with_class, princ_only;
    double due_after, paid_after, prin_after, negam_int, own_bal, target_bal, account, cash;
    const char *why;
  } cases[] = {
      {40, true, false, false, 0, 40, 25, -40, 100, 80, 0, 510,
       "40 to the target: 30 offsets the due, 10 comes back from interest paid to the cash"},
      {20, false, false, false, 10, 50, 25, -20, 120, 40, 0, 500,
       "20 without a target raises the block's own balance and only offsets the due"},
      {100, false, true, false, 0, 0, 5, -80, 200, 40, 70, 500,
       "100 on 30 due, 50 paid: 20 comes off principal and 70 goes to the class account"},
      {40, false, false, true, 30, 50, -15, 0, 140, 40, 0, 540,
       "principal only: the 40 comes off principal paid and back to the cash"},
  };
  for (const Case &c : cases) {
    OneBlock d;
    blkp b = d.b();
    b->blk_int_due = 30;
    b->blk_int_paid = 50;
    b->blk_prin_paid = 25;
    prap target;
    target.pra_code = 1;
    target.pra_objp = d.blk(3);
    if (c.to_target) d.arg = &target;
    if (c.with_class) b->blk_classp = &d.cls;
    d.run().negam_princ_only = c.princ_only;
    ASSERT_EQ(d.pay(c.amount, CMO_PW_NEGAM), 0) << c.why << ": " << d.msg();
    EXPECT_NEAR(d.left, 0, kTol) << c.why;
    EXPECT_NEAR(b->blk_int_due, c.due_after, kTol) << c.why;
    EXPECT_NEAR(b->blk_int_paid, c.paid_after, kTol) << c.why;
    EXPECT_NEAR(b->blk_prin_paid, c.prin_after, kTol) << c.why;
    EXPECT_NEAR(b->blk_negam_int, c.negam_int, kTol) << c.why;
    EXPECT_NEAR(b->blk_curbal, c.own_bal, kTol) << c.why;
    EXPECT_NEAR(d.blk(3)->blk_curbal, c.target_bal, kTol) << c.why;
    EXPECT_NEAR(d.cls.class_account, c.account, kTol) << c.why;
    EXPECT_NEAR(d.run().cmo_deal_cash, c.cash, kTol) << c.why;
  }
}

// A block counts as paying down while a principal payment leaves it with a balance under its
// paydown tolerance (here 50) and of at least 0.0005: slowly (2) while a fifth of its period's
// principal is at most the balance left, fast (1) otherwise, and no longer (0) once it is paid
// off; the deal counts the blocks paying down. Only bond blocks (those of ordinary tranches) and
// blocks of EXCHANGE tranches count; blocks that keep their balance and blocks without a
// tolerance never do.
TEST(PayOneBlock, PayingDownState) {
  struct Case {
    std::function<void(blkp)> setup;
    std::vector<double> payments;
    std::vector<uint8_t> states;  // after each payment
    std::vector<int32_t> paying;  // the deal's count after each payment
    const char *why;
  } cases[] = {
      {nullptr, {60, 39, 1}, {CMO_PAYDOWN_SLOW, CMO_PAYDOWN_FAST, CMO_PAYDOWN_NOT}, {1, 1, 0},
       "60 leaves 40 (12 <= 40); 39 more leaves 1 (19.8 > 1); the last 1 pays it off"},
      {nullptr, {95}, {CMO_PAYDOWN_FAST}, {1}, "95 leaves 5 under a fifth of 95"},
      {nullptr, {40}, {CMO_PAYDOWN_NOT}, {0}, "60 left is above the tolerance"},
      {[](blkp b) { b->blk_pseudo = 1; }, {60}, {CMO_PAYDOWN_NOT}, {0}, "a pseudo block"},
      {[](blkp b) {
         b->blk_pseudo = 1;
         b->blk_tr_kind = 9;
       },
       {60}, {CMO_PAYDOWN_SLOW}, {1}, "a pseudo block of an EXCHANGE tranche counts"},
      {[](blkp b) { b->blk_tr_kind = CMO_TK_PSEUDO; }, {60}, {CMO_PAYDOWN_NOT}, {0},
       "the block of a PSEUDO (hedge) tranche is no bond"},
      {[](blkp b) { b->blk_tr_kind = CMO_TK_CREDIT; }, {60}, {CMO_PAYDOWN_NOT}, {0},
       "nor that of a credit enhancement"},
      {[](blkp b) { b->blk_tr_kind = CMO_TK_EXPENSE; }, {60}, {CMO_PAYDOWN_NOT}, {0},
       "nor that of an expense"},
      {[](blkp b) { b->blk_tr_kind = CMO_TK_EXCHANGE; }, {60}, {CMO_PAYDOWN_SLOW}, {1},
       "a block of an EXCHANGE tranche counts"},
      {[](blkp b) { b->blk_keep_balance = 1; }, {60}, {CMO_PAYDOWN_NOT}, {0}, "keeps its balance"},
      {[](blkp b) { b->blk_paydown_tol = 0; }, {60, 40}, {CMO_PAYDOWN_NOT, CMO_PAYDOWN_NOT}, {0, 0},
       "a block without a tolerance (one paid by CONSTANT_RATIO)"},
  };
  for (const Case &c : cases) {
    OneBlock d;
    d.b()->blk_paydown_tol = 50;
    if (c.setup) c.setup(d.b());
    for (size_t i = 0; i < c.payments.size(); ++i) {
      ASSERT_EQ(d.pay(c.payments[i], CMO_PW_PRINCIPAL), 0) << c.why << ": " << d.msg();
      EXPECT_EQ(d.b()->blk_paydown_state, c.states[i]) << c.why << ": payment " << i;
      EXPECT_EQ(d.run().pay.n_blocks_paying, c.paying[i]) << c.why << ": payment " << i;
    }
  }
}

// A block of an EXCHANGE tranche is paid from NOWHERE whatever the rule's sources (here the
// bond value alone), except for a payment not charged to the sources' class accounts such as a
// WRITEDOWN; the sources' NOWHERE settings are put back afterwards.
TEST(PayOneBlock, ExchangeBlocksArePaidFromNowhere) {
  struct Case {
    int8_t tr_kind;
    int32_t paywhat;
    double bv_after;
    const char *why;
  } cases[] = {
      {0, CMO_PW_PRINCIPAL, 970, "a plain block takes the bond value"},
      {9, CMO_PW_PRINCIPAL, 1000, "an EXCHANGE block is paid from nowhere"},
      {9, CMO_PW_WRITEDOWN, 970, "a writedown draws on the sources as they are"},
  };
  for (const Case &c : cases) {
    OneBlock d;
    d.run().src.src_nowhere = 0;
    d.run().src.src_nowhere_amt = 0;
    d.run().src.src_bv = 1000;
    d.run().cmo_bv = 1000;
    d.b()->blk_tr_kind = c.tr_kind;
    ASSERT_EQ(d.pay(30, c.paywhat), 0) << c.why << ": " << d.msg();
    EXPECT_NEAR(d.left, 0, kTol) << c.why;
    EXPECT_NEAR(d.b()->blk_curbal, 70, kTol) << c.why;
    EXPECT_NEAR(d.run().cmo_bv, c.bv_after, kTol) << c.why;
    EXPECT_EQ(d.run().src.src_nowhere, 0) << c.why;
    EXPECT_EQ(d.run().src.src_nowhere_amt, 0) << c.why;
  }
}

// A PAY_INT_ON_NONPAY_BALRED block whose balance is lowered on its pay date, or in its pay
// date's month, needs no new interest on the reduced balance: the payment is simply made.
TEST(PayOneBlock, ReducedBalanceInterestOnlyOutsideThePayMonth) {
  for (int32_t paydate : {20240125, 20240110}) {
    OneBlock d;
    d.b()->blk_nonpay_balred = 2;
    d.b()->b_paydate = paydate;
    ASSERT_EQ(d.pay(30, CMO_PW_PRINCIPAL), 0) << paydate << ": " << d.msg();
    EXPECT_NEAR(d.b()->blk_curbal, 70, kTol) << paydate;
  }
}

// PRINCIPAL or BALANCE to a notional block not paid by rules is refused with the block's name;
// a trap that takes the error gets the whole amount back, the block and the sources untouched.
TEST(PayOneBlock, NotionalBlockNeedsWithRules) {
  for (int32_t paywhat : {CMO_PW_PRINCIPAL, CMO_PW_BALANCE}) {
    OneBlock d;
    d.b()->blk_notional = 1;
    EXPECT_NE(d.pay(10, paywhat), 0) << paywhat;
    EXPECT_NE(d.msg().find("Attempt to pay NOTIONAL block "), std::string::npos) << d.msg();
    EXPECT_NE(d.msg().find("; needs WITH RULES"), std::string::npos) << d.msg();
  }
  OneBlock d;
  d.b()->blk_notional = 1;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.pay(10, CMO_PW_PRINCIPAL), 0) << d.msg();
  EXPECT_TRUE(trap.took("needs WITH RULES"));
  EXPECT_EQ(d.left, 10);
  EXPECT_EQ(d.b()->blk_curbal, 100);
  EXPECT_NEAR(d.run().cmo_from_amt, 1000, kTol);
}

} // namespace
