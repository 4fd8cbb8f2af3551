// Paying one class by pay-what kind out of a class source, the queue of payments for pass-down,
// and the distribution of class accounts to subclasses by DISTRIB_CLASS. Every amount is worked
// out from the hand-set class state in the comments.
#include "payment/classes/class_payments.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "payment/classes/class_tree_fixture.h"
#include "payment/rules/expectations.h"
#include "support/taking_trap.h"

namespace {

// ROOT (the source, account 1000) over K: K's balance 500, principal allocated 300, interest
// 40, penalties 30, deferred interest 50, negam 9, principal loss 5, carried interest shortfall
// 20 and principal-loss shortfall 15.
struct PayDeal : ClassTree {
  // k is declared before root because members are initialised in declaration order and parent()
  // needs K to exist already.
  classp k = ground("K");
  classp root = parent("ROOT", {k});
  PayDeal() {
    k->class_balance = 500;
    k->class_alloc_princ = 300;
    // The interest 40 lies between the penalties 30 and the deferred interest 50, so the penalty
    // case is capped by the penalties and the deferred case by the interest.
    k->class_alloc_int = 40;
    k->class_ppen_alloc = 30;
    k->class_deferint = 50;
    k->class_alloc_negam = 9;
    k->class_princ_loss = 5;
    k->class_carried_shortfalls[CMO_SHORTFALL_INTEREST] = 20;
    k->class_carried_shortfalls[CMO_SHORTFALL_PRINCIPAL_LOSS] = 15;
    // The 1000 is now recorded twice, in ROOT's account and in the rule's running total. The tests
    // check the two separately because a writedown moves one without the other.
    source(root, 1000);
  }
};

TEST(PayOneClass, EachKindIsBookedAndTakenFromTheSource) {
  using Check = std::function<void(PayDeal &)>;
  struct Case {
    int32_t kind;
    // paid is what the call uses up of the amount, while account is the cash that lands in K. They
    // differ for a writedown, which uses 100 and delivers 0. The receipts can also miss cash: the
    // interest shortfall puts 20 in the account and 0 in both receipts.
    double amount, paid, int_recv, prin_recv, account;
    bool charged; // the source class's account pays for it
    Check check;
    const char *why;
  } cases[] = {
      {CMO_PW_INTEREST, 100, 40, 40, 0, 40, true,
       [](PayDeal &d) { EXPECT_EQ(d.k->class_alloc_int, 0); }, "the interest allocated"},
      {CMO_PW_PRINCIPAL, 100, 100, 0, 100, 100, true,
       [](PayDeal &d) {
         EXPECT_EQ(d.k->class_balance, 400);
         EXPECT_EQ(d.k->class_alloc_princ, 200);
       },
       "min(allocated 300, balance 500) caps at 300; 100 asked"},
      {CMO_PW_PREPAYPENALTY, 100, 30, 30, 0, 30, true,
       [](PayDeal &d) { EXPECT_EQ(d.k->class_ppen_paid, 30); }, "min(penalties 30, interest 40)"},
      {CMO_PW_DEFERINT, 100, 40, 40, 0, 40, true,
       [](PayDeal &d) { EXPECT_EQ(d.k->class_deferint_paid, 40); },
       "min(deferred 50, interest 40)"},
      {CMO_PW_MORE_INTEREST, 100, 25, 25, 0, 25, true, nullptr, "what MORE_INTEREST may take"},
      {CMO_PW_WRITEDOWN, 100, 100, 0, 0, 0, false,
       [](PayDeal &d) {
         EXPECT_EQ(d.k->class_princ_loss, 105);
         EXPECT_EQ(d.deal.items.rules.classes.writedowns_paid, 1);
       },
       "a writedown moves no cash"},
      {CMO_PW_PRINCSHORT_LOSS, 100, 20, 0, 20, 20, true, nullptr,
       "shortfall 15 + loss 5, all principal"},
      {CMO_PW_INTSHORT, 100, 20, 0, 0, 20, true, nullptr,
       "the carried interest shortfall lands in the account only"},
  };
  for (const Case &c : cases) {
    PayDeal d;
    // This 25 limits MORE_INTEREST but not plain INTEREST, which is still paid its full allocation
    // of 40.
    d.run().more_interest_avail = 25;
    const double left = pay_one_class(&d.deal, nullptr, d.k, c.amount, c.kind);
    EXPECT_NEAR(left, c.amount - c.paid, 1e-9) << c.why;
    EXPECT_NEAR(d.k->class_pay.class_int_recv, c.int_recv, 1e-9) << c.why;
    EXPECT_NEAR(d.k->class_pay.class_prin_recv, c.prin_recv, 1e-9) << c.why;
    EXPECT_NEAR(d.k->class_account, c.account, 1e-9) << c.why;
    // Paid + left = available: the rule's total falls by what was paid, the source class's
    // account too unless the kind moves no cash.
    EXPECT_NEAR(d.src_total(), 1000 - c.paid, 1e-9) << c.why;
    // For the writedown the running total drops to 900 while ROOT's account stays at 1000, since
    // the total counts amounts used and the account counts cash.
    EXPECT_NEAR(d.root->class_account, c.charged ? 1000 - c.paid : 1000, 1e-9) << c.why;
    if (c.check) c.check(d);
  }
}

// The fixture sets every payback to CMO_PAYBACK_TRUE, under which the same 20 is all principal.
// Changing this one entry splits it.
TEST(PayOneClass, PrincipalLossPaidBackAsInterest) {
  PayDeal d;
  d.k->class_shortfalls_payback[CMO_SHORTFALL_PRINCIPAL_LOSS] = CMO_PAYBACK_AS_INTEREST;
  // 20 paid against a principal loss of 5: the 15 above the loss counts as interest.
  EXPECT_NEAR(pay_one_class(&d.deal, nullptr, d.k, 100, CMO_PW_PRINCSHORT_LOSS), 80, 1e-9);
  EXPECT_NEAR(d.k->class_pay.class_prin_recv, 5, 1e-9);
  EXPECT_NEAR(d.k->class_pay.class_int_recv, 15, 1e-9);
}

TEST(PayOneClass, InterestShortfallAsBalance) {
  PayDeal d;
  d.k->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_AS_BALANCE;
  // The shortfall (20, under the balance 500) is paid as principal of the class.
  EXPECT_NEAR(pay_one_class(&d.deal, nullptr, d.k, 100, CMO_PW_INTSHORT), 80, 1e-9);
  EXPECT_NEAR(d.k->class_balance, 480, 1e-9);
  EXPECT_NEAR(d.k->class_pay.class_prin_recv, 20, 1e-9);
  // The 20 is booked under both interest and principal, yet the account rises by 20 and not 40, so
  // the two receipts must not be added up to get the cash.
  EXPECT_NEAR(d.k->class_pay.class_int_recv, 20, 1e-9);
  EXPECT_NEAR(d.k->class_compound_paid, 20, 1e-9);
  EXPECT_NEAR(d.k->class_account, 20, 1e-9);
}

// K's balance grows by its NEGAM of 9, and the cash side nets out: K's account and the parent's
// add up to 1000 in every row, as with -4 and 1004.
TEST(PayOneClass, NegamIsPaidForByTheParentOutOfTheClassInterest) {
  struct Case {
    double alloc_int;
    uint8_t princ_only;
    double account, parent_account, int_recv, alloc_after;
    const char *why;
  } cases[] = {
      {40, 0, 0, 1000, 0, 31, "negam 9 comes out of the interest 40"},
      {5, 0, -4, 1004, -4, 0, "the interest 5 is overdrawn by 4: the parent takes 4 back"},
      {40, 1, -9, 1009, 0, 40, "NEGAM principal only: the whole 9 goes to the parent"},
  };
  for (const Case &c : cases) {
    PayDeal d;
    d.k->class_alloc_int = c.alloc_int;
    // With this flag set the class interest is left alone: the allocation stays 40 and no interest
    // receipt is booked, so K's account carries the full -9.
    d.run().negam_princ_only = c.princ_only;
    EXPECT_NEAR(pay_one_class(&d.deal, nullptr, d.k, 100, CMO_PW_NEGAM), 91, 1e-9) << c.why;
    EXPECT_NEAR(d.k->class_negam_avail, 9, 1e-9) << c.why;
    EXPECT_NEAR(d.k->class_balance, 509, 1e-9) << c.why;
    EXPECT_NEAR(d.k->class_account, c.account, 1e-9) << c.why;
    EXPECT_NEAR(d.root->class_account, c.parent_account, 1e-9) << c.why;
    EXPECT_NEAR(d.k->class_pay.class_int_recv, c.int_recv, 1e-9) << c.why;
    // The allocation stops at 0 when the 9 exceeds it. The 4 that an interest of 5 cannot cover
    // shows up in the negative receipt and account instead.
    EXPECT_NEAR(d.k->class_alloc_int, c.alloc_after, 1e-9) << c.why;
    // A NEGAM deduction lowers the source class's NEGAM deposit, not its account.
    EXPECT_NEAR(d.root->class_negam_avail, -9, 1e-9) << c.why;
  }
}

TEST(PayOneClass, EntiretyAndTheAmountsTooSmallToPay) {
  PayDeal d;
  d.k->class_alloc_int = 10;
  d.k->class_alloc_princ = 100;
  // Shortfalls and loss are cleared so that interest and principal are the whole claim, 110
  // against the 50 offered.
  d.k->class_carried_shortfalls[CMO_SHORTFALL_INTEREST] = 0;
  d.k->class_carried_shortfalls[CMO_SHORTFALL_PRINCIPAL_LOSS] = 0;
  d.k->class_princ_loss = 0;
  // 10 of interest, then 40 of the 100 of principal.
  EXPECT_EQ(pay_one_class(&d.deal, nullptr, d.k, 50, CMO_PW_ENTIRETY), 0);
  EXPECT_NEAR(d.k->class_pay.class_int_recv, 10, 1e-9);
  EXPECT_NEAR(d.k->class_pay.class_prin_recv, 40, 1e-9);
  EXPECT_NEAR(d.src_total(), 950, 1e-9);
  // Below 0.00005 nothing is paid and nothing is left.
  EXPECT_EQ(pay_one_class(&d.deal, nullptr, d.k, 0.00004, CMO_PW_PRINCIPAL), 0);
  // A class that expects nothing gives the whole amount back.
  d.k->class_alloc_int = 0.00001;
  // An expected 0.00001 counts as nothing. Unlike the tiny amount above, which is swallowed, the 7
  // comes back in full and the caller can still use it.
  EXPECT_EQ(pay_one_class(&d.deal, nullptr, d.k, 7, CMO_PW_INTEREST), 7);
  EXPECT_NEAR(d.src_total(), 950, 1e-9);
}

TEST(PayOneClass, PaymentsQueuedForPassDown) {
  struct Case {
    uint8_t propagate;
    bool with_sub;
    int32_t kind;
    int32_t queued; // the kind queued, -1 none
    const char *why;
  } cases[] = {
      {3, false, CMO_PW_INTEREST, CMO_PW_INTEREST, "CLASSIC: interest of a ground class"},
      {3, false, CMO_PW_MORE_INTEREST, -1, "CLASSIC: MORE_INTEREST does not propagate"},
      {3, true, CMO_PW_INTEREST, -1, "CLASSIC: only a ground class queues"},
      {1, false, CMO_PW_BALANCE, CMO_PW_PRINCIPAL, "TRUE: BALANCE of a ground class as PRINCIPAL"},
      {1, true, CMO_PW_MORE_INTEREST, CMO_PW_MORE_INTEREST, "TRUE queues every kind"},
      {2, false, CMO_PW_INTEREST, -1, "FALSE"},
  };
  for (const Case &c : cases) {
    PayDeal d;
    classp below = d.ground("BELOW");
    // Giving K one subclass makes it stop being a ground class, which is what CLASSIC looks at.
    if (c.with_sub) {
      d.k->class_nsub = 1;
      d.k->class_vsub = &below;
    }
    // The two payments total 11, under this 25, so the MORE_INTEREST rows are decided by the
    // propagation mode and not by the cap.
    d.run().more_interest_avail = 25;
    d.k->class_propagate_payment = c.propagate;
    // Two payments of 10 and 1, each under what the class expects.
    pay_one_class(&d.deal, nullptr, d.k, 10, c.kind);
    pay_one_class(&d.deal, nullptr, d.k, 1, c.kind);
    const cmo_class_pay &p = d.k->class_pay;
    const auto &pending = d.deal.items.rules.classes.pending_classes;
    if (c.queued < 0) {
      EXPECT_EQ(p.class_pending_flag, CMO_PENDING_NONE) << c.why;
      EXPECT_TRUE(pending.empty()) << c.why;
    } else {
      EXPECT_EQ(p.class_pending_flag, CMO_PENDING_QUEUED) << c.why;
      EXPECT_EQ(p.class_pending_max, c.queued) << c.why;
      // The slot is indexed by the kind queued and not by the kind paid, because a BALANCE payment
      // is collected under PRINCIPAL.
      EXPECT_NEAR(p.class_pending[c.queued], 11, 1e-9) << c.why;
      ASSERT_EQ(pending.size(), 1u) << c.why << ": listed once";
      EXPECT_EQ(pending[0], d.k) << c.why;
    }
    // class_vsub points at the local below, which goes out of scope before d does, so the link is
    // removed before d is destroyed.
    d.k->class_nsub = 0;
    d.k->class_vsub = nullptr;
  }
}

// A refused kind reports its message and hands the whole 100 back, leaving the source at 1000, so
// no money is lost on it.
TEST(PayOneClass, KindsAClassIsNotPaid) {
  for (int32_t kind : {CMO_PW_LOSS_INTEREST, CMO_PW_ALLOCSHORT, CMO_PW_NSINTSHORT}) {
    PayDeal d;
    TakingTrap trap(&d.deal);
    EXPECT_EQ(pay_one_class(&d.deal, nullptr, d.k, 100, kind), 100) << kind;
    EXPECT_TRUE(trap.took("PAY_ONE_CLASS: bad pay_what")) << kind;
    EXPECT_EQ(d.src_total(), 1000) << kind;
  }
}

// ---- Distribution of a class account to subclasses ----

// P (the account) over ground classes A and B, both paid by the rules: A expects interest 10
// and principal 60, B interest 20 and principal 50.
struct DistrDeal : ClassTree {
  classp a = ground("A");
  classp b = ground("B");
  classp p;
  explicit DistrDeal(uint8_t mode) {
    p = parent("P", {a, b}, mode);
    a->class_alloc_int = 10;
    // Balance equals allocation, so both limits on principal agree. A can take 70 in all and B can
    // take 70, so P can place at most 140.
    a->class_balance = a->class_alloc_princ = 60;
    b->class_alloc_int = 20;
    b->class_balance = b->class_alloc_princ = 50;
  }
};

// For 80 under PRORATA, 30 of interest leaves 50 for principal: A ends with 10 + 27.27 and B with
// 20 + 22.73, which is 80 again.
TEST(DistrClassAccount, SubclassesBySubordinationOrProRata) {
  struct Case {
    uint8_t mode;
    double account;
    // When this is 1, P keeps its 80 even in a mode that would otherwise pay A and B.
    int32_t final;
    double a, b, left;
    const char *why;
  } cases[] = {
      {CMO_CS_SUBORD, 80, 0, 70, 10, 0, "A gets interest and principal before B gets anything"},
      {CMO_CS_SUBORD, 200, 0, 70, 70, 60, "both paid in full; the rest stays"},
      {CMO_CS_PRORATA, 80, 0, 10 + 60 * 50.0 / 110, 20 + 50 * 50.0 / 110, 0,
       "interest in full (30), then principal 50 pro rata 60/110 and 50/110"},
      {CMO_CS_PRORATA, 20, 0, 20.0 / 3, 40.0 / 3, 0, "interest 20 pro rata 10/30 and 20/30"},
      {CMO_CS_RULES, 80, 0, 0, 0, 80, "RULES: the rules pay the subclasses"},
      {CMO_CS_SUBORD, 80, 1, 0, 0, 80, "final: a class with subclasses keeps its account"},
  };
  for (const Case &c : cases) {
    DistrDeal d(c.mode);
    d.p->class_account = c.account;
    distr_class_account(&d.deal, d.p, c.final);
    EXPECT_NEAR(d.a->class_account, c.a, 1e-9) << c.why;
    EXPECT_NEAR(d.b->class_account, c.b, 1e-9) << c.why;
    EXPECT_NEAR(d.p->class_account, c.left, 1e-9) << c.why;
    EXPECT_NEAR(d.a->class_account + d.b->class_account + d.p->class_account, c.account, 1e-9)
        << c.why << ": conservation";
  }
}

// SUBORD order would give A its full 6 and B nothing, so the even split shows that this step does
// not follow the mode.
TEST(DistrClassAccount, PenaltiesAndDeferredInterestGoFirstProRata) {
  DistrDeal d(CMO_CS_SUBORD);
  d.a->class_ppen_alloc = 6;
  d.b->class_ppen_alloc = 6;
  d.p->class_account = 6;
  // 6 against penalties of 6 and 6 (each capped by its interest): 3 each before the SUBORD kinds.
  distr_class_account(&d.deal, d.p, 0);
  EXPECT_NEAR(d.a->class_ppen_paid, 3, 1e-9);
  EXPECT_NEAR(d.b->class_ppen_paid, 3, 1e-9);
  EXPECT_NEAR(d.p->class_account, 0, 1e-9);
}

TEST(DistrClassAccount, SwapAndDebentureDealsDoNotDistribute) {
  DistrDeal d(CMO_CS_SUBORD);
  // With this flag at 0 the same deal would hand A 70 and B 10.
  d.deal.hdr.swap_debenture_deal = 1;
  d.p->class_account = 80;
  distr_class_account(&d.deal, d.p, 0);
  EXPECT_EQ(d.p->class_account, 80);
  EXPECT_EQ(d.a->class_account, 0);
}

TEST(DistrClassAccount, BadDistributionModes) {
  struct Case {
    // Chooses both the shape of G and the function called: a ground class for distr_to_blocks, a
    // parent over S for distr_to_classes.
    bool to_blocks;
    uint8_t mode;
    const char *message;
  } cases[] = {
      {true, CMO_DISTRIB_ROOTLIST, "DISTR_TO_BLOCKS: classpay (G) is ROOT_LIST"},
      {true, 0, "DISTR_TO_BLOCKS: classpay (G) is UNKNOWN"},
      {true, 7, "DISTR_TO_BLOCKS: classpay (G) is bad value"},
      {false, 0, "DISTR_TO_CLASSES: class (G) CLASSPAY_UNKNOWN"},
      {false, CMO_CS_AUTO, "DISTR_TO_CLASSES: class (G) bad key"},
      {false, CMO_DISTRIB_ROOTLIST, "class (G) not the root class!"},
  };
  for (const Case &c : cases) {
    ClassTree d;
    classp sub = d.ground("S");
    classp g = c.to_blocks ? d.ground("G", c.mode) : d.parent("G", {sub}, c.mode);
    TakingTrap trap(&d.deal);
    if (c.to_blocks)
      distr_to_blocks(&d.deal, g);
    else
      distr_to_classes(&d.deal, g);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

} // namespace
