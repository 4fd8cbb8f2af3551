// What blocks and classes expect of a payment by pay-what kind, under ENFORCE and without, the
// class shortfall paybacks, and the taking of payments off a class's expectations. Every
// expected value is worked out from the hand-set fixture state in the comments.
#include "payment/rules/expectations.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "deal/items/lookups.h"
#include "deal/items/pay_whats.h"
#include "payment/rules/class_fixture.h"
#include "support/taking_trap.h"

namespace {

// Covers the two limits of a share. A total of 0.00001 would give 5 / 0.00001 = 500000, and
// capping that would give 1. The expected 0 shows that a total this close to zero is dealt with
// before the division and the cap. A negative total also gives 0, and a part above the total gives
// 1, so the result stays within 0..1.
TEST(ProrataFraction, Table) {
  struct Case {
    double total, part, frac;
  } cases[] = {{0.00001, 5, 0}, {100, 150, 1}, {200, 50, 0.25}, {100, 100, 1}, {-3, 1, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(calc_prorata_frac(c.total, c.part), c.frac) << c.total << " " << c.part;
}

using Tweak = std::function<void(ExpectDeal &, block &, cmo_class &)>;
// Rows that need no change still carry a callable, because the loops call the tweak without
// testing it and an empty std::function would throw.
const Tweak kAsIs = [](ExpectDeal &, block &, cmo_class &) {};

// One expectation of a table: the pay-what kind, the change to the fixture state, the value.
struct KindCase {
  // Also the index into paywhat_list when a failing row is reported.
  int32_t paywhat;
  // Runs once the class and its member block exist and before the value is asked for, so it may
  // change the deal, the block or the class.
  Tweak tweak;
  double expect;
  const char *why;
};

// Shortfall kind k of the block is 100 + k, so an expected value shows which kind it came from:
// 105 is kind 5, and 426 is kinds 5 to 8 together. The block also needs its class, which supplies
// the payback settings, the available negam and the deferred-interest rate. No pay rule is passed,
// so the paid-down rows see no INCLUDING_PAIDDOWN.
TEST(BlockExpectations, EveryKindWithABlockExpectation) {
  const Tweak notional = [](ExpectDeal &, block &b, cmo_class &) { b.blk_notional = 1; };
  const Tweak paid_down = [](ExpectDeal &, block &b, cmo_class &) { b.blk_paid_down = 1; };
  // The setting belongs to the class, but it changes what its block expects: the interest
  // shortfall then counts as part of the balance, so UNPIK_BALANCE is 1000 - 101 = 899.
  const Tweak as_balance = [](ExpectDeal &, block &, cmo_class &c) {
    c.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_AS_BALANCE;
  };
  const KindCase cases[] = {
      {CMO_PW_PRINCIPAL, kAsIs, 1000, "the balance"},
      {CMO_PW_PRINCIPAL, notional, 0, "a notional block has no principal"},
      {CMO_PW_BALANCE, kAsIs, 1000, "as PRINCIPAL"},
      {CMO_PW_WRITEDOWN, kAsIs, 1000, "as PRINCIPAL"},
      {CMO_PW_INTEREST, kAsIs, 50, "interest due"},
      {CMO_PW_LOSS_INTEREST, kAsIs, 70, "due 50 + paid 20"},
      {CMO_PW_LOSS_INTEREST, [](ExpectDeal &, block &b, cmo_class &) { b.blk_int_due = -100; }, 0,
       "-100 + 20 is returned as 0"},
      {CMO_PW_INTSHORT_LOSS, kAsIs, 100, "shortfall kind 0"},
      {CMO_PW_INTSHORT_NSINT_FULL, kAsIs, 105, "kind 5"},
      {CMO_PW_INTSHORT_NSINT_PART, kAsIs, 106, "kind 6"},
      {CMO_PW_INTSHORT_NSINT_XXLOSS, kAsIs, 107, "kind 7"},
      {CMO_PW_INTSHORT_NSINT_SSRA, kAsIs, 108, "kind 8"},
      {CMO_PW_INTSHORT_NSINT, kAsIs, 426, "105 + 106 + 107 + 108"},
      {CMO_PW_PRINCSHORT_LOSS, kAsIs, 109, "kind 2 (102) + principal loss 7"},
      {CMO_PW_PREPAYPENALTY, kAsIs, 1e20 * 900, "1e20 x the beginning balance"},
      {CMO_PW_PREPAYPENALTY, [](ExpectDeal &, block &b, cmo_class &) { b.blk_begbal = 0.0004; }, 0,
       "a beginning balance below 0.0005"},
      {CMO_PW_NEGAM, kAsIs, 70, "due + paid"},
      {CMO_PW_NEGAM, [](ExpectDeal &d, block &, cmo_class &) { d.deal.items.rules.run.negam_princ_only = 1; },
       33, "NEGAM principal only: the class's available negam"},
      {CMO_PW_COUPONCAP_SHORT, kAsIs, 104, "kind 4"},
      {CMO_PW_WRITEUP_PRINCSHORT_LOSS, kAsIs, 12, "the principal-loss shortfall"},
      {CMO_PW_WRITEUP_PRINCSHORT_LOSS,
       [](ExpectDeal &, block &b, cmo_class &) { b.blk_princshort_accum = -5; }, 0, "negative"},
      {CMO_PW_WRITEUP, kAsIs, 1e20, "unlimited"},
      {CMO_PW_WRITEUP, notional, 0, "a notional block"},
      {CMO_PW_WRITEUP, paid_down, 0, "a paid-down block without INCLUDING_PAIDDOWN"},
      {CMO_PW_DEFERINT, kAsIs, 0.0002 * 1000 * 10000, "class rate x balance x 10000"},
      {CMO_PW_DEFERINT, [](ExpectDeal &, block &b, cmo_class &) { b.blk_curbal = 0.0004; }, 0,
       "a balance below 0.0005 counts as 0"},
      {CMO_PW_WDBALINT_SHORT, kAsIs, 1e20, "unlimited"},
      {CMO_PW_WDBALINT, kAsIs, 1e20, "unlimited"},
      {CMO_PW_WDBALINT, paid_down, 0, "paid down"},
      {CMO_PW_INTSHORT_COMPOUND, kAsIs, 5, "min(kind 1 = 101, earned 8 - repaid 3)"},
      {CMO_PW_INTSHORT, kAsIs, 101, "kind 1"},
      {CMO_PW_INTSHORT, paid_down, 0, "a paid-down block expects no shortfall"},
      {CMO_PW_INTSHORT,
       [](ExpectDeal &, block &, cmo_class &c) {
         // The block still carries its 101 of kind 1. The class's setting alone brings the
         // expectation to 0.
         c.class_shortfalls_payback[CMO_SHORTFALL_INTEREST] = CMO_PAYBACK_FALSE;
       },
       0, "the class does not pay back INTEREST"},
      {CMO_PW_NOTIONAL_BALANCE, kAsIs, 0, "not notional"},
      {CMO_PW_NOTIONAL_BALANCE, notional, 1000, "a notional block's balance"},
      {CMO_PW_UNPIK_BALANCE, kAsIs, 1000, "the balance"},
      {CMO_PW_UNPIK_BALANCE, as_balance, 899, "less kind 1 carried in the balance"},
      {CMO_PW_UNPIK_BALANCE, notional, 0, "notional"},
  };
  for (const KindCase &c : cases) {
    // A new deal for each row keeps one row's tweak from reaching the next.
    ExpectDeal d;
    cmo_class &cl = d.add_class("C");
    // Replaces the fixture's 50, because the block's DEFERINT uses this field as a rate: 0.0002 x
    // 1000 x 10000 = 2000. The class table below keeps the 50 and treats it as an amount.
    cl.class_deferint = 0.0002;
    block &b = d.add_member(cl);
    c.tweak(d, b, cl);
    // Compared within a few units in the last place, since products such as 0.0002 x 1000 x 10000
    // need not come out exact in binary.
    EXPECT_DOUBLE_EQ(get_block_expect_pmt_prp(&d.deal, &b, c.paywhat, nullptr), c.expect)
        << paywhat_list[c.paywhat] << ": " << c.why;
  }
}

// A rule being present is not enough; its kind has to be INCLUDING_PAIDDOWN. The same paid-down
// block goes from 0 to 1e20 once the kind is set, while the principal-loss writeup stays limited
// to the block's own shortfall of 12.
TEST(BlockExpectations, WriteupOfAPaidDownBlockNeedsIncludingPaiddown) {
  ExpectDeal d;
  block &b = d.add_member(d.add_class("C"));
  b.blk_paid_down = 1;
  prp pay;
  EXPECT_EQ(get_block_expect_pmt_prp(&d.deal, &b, CMO_PW_WRITEUP, &pay), 0);
  pay.pr_kind = CMO_PRK_INCLUDING_PAIDDOWN;
  EXPECT_EQ(get_block_expect_pmt_prp(&d.deal, &b, CMO_PW_WRITEUP, &pay), 1e20);
  EXPECT_EQ(get_block_expect_pmt_prp(&d.deal, &b, CMO_PW_WRITEUP_PRINCSHORT_LOSS, &pay), 12);
}

// Class shortfalls are 200 + k against the block's 100 + k, so a value taken from the members
// instead of the class would show. The kinds that do depend on the members are the writeups, the
// compound shortfall (earned 8), the paid-down test of the WDBALINT kinds and the notional test.
TEST(ClassExpectations, EveryKindWithAClassExpectation) {
  const Tweak as_balance = [](ExpectDeal &, block &, cmo_class &c) {
    c.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_AS_BALANCE;
    // Set below the carried 201 so that the cap shows: INTSHORT becomes min(201, 150) = 150, and
    // UNPIK_BALANCE 150 - 150 = 0. With the fixture's 600 the cap would never be reached.
    c.class_balance = 150;
  };
  // The block is the class's only member and therefore its first, the one whose state decides the
  // WDBALINT kinds.
  const Tweak first_paid_down = [](ExpectDeal &, block &b, cmo_class &) { b.blk_paid_down = 1; };
  const KindCase cases[] = {
      {CMO_PW_PRINCIPAL, kAsIs, 600, "allocated 1000, at most the balance 600"},
      {CMO_PW_BALANCE, kAsIs, 600, "the balance"},
      {CMO_PW_INTEREST, kAsIs, 40, "allocated interest"},
      {CMO_PW_INTSHORT_LOSS, kAsIs, 200, "carried kind 0"},
      {CMO_PW_INTSHORT_NSINT_FULL, kAsIs, 205, "kind 5"},
      {CMO_PW_INTSHORT_NSINT_SSRA, kAsIs, 208, "kind 8"},
      {CMO_PW_INTSHORT_NSINT, kAsIs, 826, "205 + 206 + 207 + 208"},
      {CMO_PW_PRINCSHORT_LOSS, kAsIs, 208, "kind 2 (202) + principal loss 6"},
      {CMO_PW_ALLOCSHORT, kAsIs, 202, "kind 2, at most the balance"},
      {CMO_PW_ENTIRETY, kAsIs, 40 + 201 + 600 + 200 + 208,
       "INTEREST + INTSHORT + PRINCIPAL + INTSHORT_LOSS + PRINCSHORT_LOSS"},
      {CMO_PW_WRITEDOWN, kAsIs, 600, "the balance"},
      {CMO_PW_PREPAYPENALTY, kAsIs, 25, "30 - 5, at most the allocated interest 40"},
      {CMO_PW_PREPAYPENALTY, [](ExpectDeal &, block &, cmo_class &c) { c.class_alloc_int = 10; },
       10, "capped by the allocated interest"},
      {CMO_PW_NEGAM, kAsIs, 9, "allocated negam"},
      {CMO_PW_COUPONCAP_SHORT, kAsIs, 204, "kind 4"},
      {CMO_PW_WRITEUP_PRINCSHORT_LOSS, kAsIs, 12, "the member block's 12"},
      {CMO_PW_WRITEUP, kAsIs, 1e20, "a member expects 1e20"},
      {CMO_PW_MORE_INTEREST, [](ExpectDeal &d, block &, cmo_class &) {
         // This amount is held in the deal's run state and not in the class, so the row sets it
         // there.
         d.deal.items.rules.run.more_interest_avail = 77;
       }, 77, "the deal's available more interest"},
      {CMO_PW_DEFERINT, kAsIs, 35, "50 - 15, at most 40"},
      {CMO_PW_WDBALINT_SHORT, kAsIs, 211, "kind 11"},
      {CMO_PW_WDBALINT_SHORT, first_paid_down, 0, "first member paid down"},
      {CMO_PW_WDBALINT, kAsIs, 14, "WDBALINT due"},
      {CMO_PW_WDBALINT, first_paid_down, 0, "first member paid down"},
      {CMO_PW_INTSHORT_COMPOUND, kAsIs, 6, "min(201, members' earned 8 - compound paid 2)"},
      {CMO_PW_INTSHORT, kAsIs, 201, "kind 1"},
      {CMO_PW_INTSHORT, as_balance, 150, "carried in the balance: at most the balance"},
      {CMO_PW_NOTIONAL_BALANCE, kAsIs, 0, "not a notional class"},
      {CMO_PW_NOTIONAL_BALANCE,
       [](ExpectDeal &, block &b, cmo_class &c) {
         // The notional mark is on the member block and the amount on the class. The row sets
         // both; without the mark the expectation is 0, as in the row before.
         b.blk_notional = 1;
         c.class_notional = 500;
       },
       500, "a notional class's notional balance"},
      {CMO_PW_UNPIK_BALANCE, kAsIs, 600, "the balance"},
      {CMO_PW_UNPIK_BALANCE, as_balance, 0, "150 less the INTSHORT expectation 150"},
      {CMO_PW_WDBAL_ENTIRETY, kAsIs, 14 + 211 + 208, "WDBALINT + WDBALINT_SHORT + PRINCSHORT_LOSS"},
  };
  for (const KindCase &c : cases) {
    ExpectDeal d;
    cmo_class &cl = d.add_class("C");
    block &b = d.add_member(cl);
    c.tweak(d, b, cl);
    EXPECT_DOUBLE_EQ(get_class_expect_pmt_prp(&d.deal, &cl, c.paywhat, nullptr), c.expect)
        << paywhat_list[c.paywhat] << ": " << c.why;
  }
}

TEST(ClassExpectations, WriteupSumStopsAtUnlimited) {
  ExpectDeal d;
  cmo_class &c = d.add_class("C");
  // The members carry 10, 20 and 30, which add up to 60. Amounts that differ make it visible which
  // member drops out of the sum later on.
  for (int32_t i = 0; i < 3; ++i) d.add_member(c).blk_princshort_accum = 10.0 * (i + 1);
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_WRITEUP_PRINCSHORT_LOSS, nullptr), 60);
  // Three members expect 1e20 each, but the class stays at 1e20 and does not reach 3e20, so
  // "unlimited" keeps one value that can be compared.
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_WRITEUP, nullptr), 1e20);
  d.blocks[1].blk_paid_down = 1; // 0 for WRITEUP, the others still 1e20
  // With the first block notional and the second paid down, only the third still counts: WRITEUP
  // is its 1e20, and the principal-loss writeup falls from 60 to its 30.
  d.blocks[0].blk_notional = 1;
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_WRITEUP, nullptr), 1e20);
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_WRITEUP_PRINCSHORT_LOSS, nullptr), 30);
}

// The interest-pay period test: a quarterly block pays in periods 1, 4, 7, ...
TEST(DueTest, InterestPayPeriods) {
  // The rows for period 2 start from a block that is not due, so each shows one condition that
  // makes it due by itself. The deal pays monthly from 20240125, which puts period 2 on 20240225:
  // a pay-every-period date of that day makes it due, and one a day later does not.
  struct Case {
    int32_t period;
    Tweak tweak;
    int32_t due;
    const char *why;
  } cases[] = {
      {4, kAsIs, 1, "on the quarterly frequency"},
      {2, kAsIs, 0, "between pay periods"},
      {2,
       [](ExpectDeal &d, block &b, cmo_class &) {
         // The pointer and the value work together: a non-null expression says that the block has
         // an INTPAY_WHEN, and the value set next gives its outcome for the period.
         b.blk_intpay_when_expr = reinterpret_cast<exprp>(&d.mark);
         b.blk_intpay_when_val = 1;
       },
       1, "INTPAY_WHEN holds"},
      {2, [](ExpectDeal &d, block &, cmo_class &) { d.deal.clock.pay_every_per_date = 99999999; },
       1, "every period pays"},
      {2, [](ExpectDeal &d, block &, cmo_class &) { d.deal.clock.pay_every_per_date = 20240225; },
       1, "the period's pay date is on the pay-every-period date"},
      {2, [](ExpectDeal &d, block &, cmo_class &) { d.deal.clock.pay_every_per_date = 20240226; },
       0, "before the pay-every-period date"},
      {2, [](ExpectDeal &d, block &, cmo_class &) { d.deal.clock.terminate_per = 2; }, 1,
       "the termination period"},
      {2,
       [](ExpectDeal &d, block &, cmo_class &) {
         d.deal.clock.optredeem_per = 2;
         d.deal.clock.optredeem_flags = 1;
       },
       1, "optional redemption with bit value 1"},
      {2,
       [](ExpectDeal &d, block &, cmo_class &) {
         // Same redemption period as in the row before, so only the flag bit differs and turns the
         // answer from 1 to 0.
         d.deal.clock.optredeem_per = 2;
         d.deal.clock.optredeem_flags = 2;
       },
       0, "bit value 2 is the interest dates' bit"},
  };
  for (const Case &c : cases) {
    ExpectDeal d;
    cmo_class &cl = d.add_class("C");
    block &b = d.add_member(cl);
    // Every third period counted from the anchor, period 1: period 4 is 3 periods on and due,
    // period 2 is only 1 on and not due.
    b.blk_base_stage.stage_freq = 3;
    b.blk_base_stage.stage_anchor_per = 1;
    c.tweak(d, b, cl);
    d.deal.curper = c.period;
    EXPECT_EQ(cm_block_is_due(&d.deal, &b), c.due) << c.why;
    b.blk_intpay_when_expr = nullptr; // the stand-in is not the deal's to release
  }
}

// SUBJECT ... ENFORCE in period 2: block 1 pays monthly (due), block 2 quarterly (not due).
TEST(Enforce, BlocksNotDueExpectNothingAndClassesLeaveThemOut) {
  ExpectDeal d;
  cmo_class &c = d.add_class("C");
  d.add_member(c);
  block &q = d.add_member(c);
  // Differs from the first block's 1000, so that the class's 1500 - 500 = 1000 shows which member
  // was left out.
  q.blk_curbal = 500;
  q.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 40;
  q.blk_base_stage.stage_freq = 3;
  q.blk_base_stage.stage_anchor_per = 1;
  // Set by hand to 1000 + 500, as adding members does not add their balances to the class.
  c.class_balance = 1500;
  c.class_carried_shortfalls[CMO_SHORTFALL_INTEREST] = 300;
  d.deal.curper = 2;
  // ENFORCE reaches these functions through the deal's run state, not through an argument, so it
  // stays in force for each call below until it is changed.
  d.deal.items.rules.run.expect_rulekey = CMO_PRK_ENFORCE;
  // The range includes kinds that have no block expectation, such as ALLOCSHORT, which is an error
  // for a block that is due. The 0 without an error means that the due test comes before the check
  // of the kind.
  for (int32_t w = 0; w <= CMO_PW_WDBAL_ENTIRETY; ++w)
    EXPECT_EQ(get_block_expect_pmt_prp(&d.deal, &q, w, nullptr), 0)
        << paywhat_list[w] << ": no error either";
  EXPECT_EQ(get_block_expect_shortfall(&d.deal, &q, CMO_SHORTFALL_INTEREST), 0);
  EXPECT_EQ(get_block_expect_pmt_prp(&d.deal, &d.blocks[0], CMO_PW_BALANCE, nullptr), 1000);
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_BALANCE, nullptr), 1000)
      << "1500 less the balance 500 of the block not due";
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_INTSHORT, nullptr), 260)
      << "300 less the 40 the block not due would expect";
  // The interest shortfall is not carried in the balance here, so this equals the BALANCE result,
  // 1500 - 500.
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_UNPIK_BALANCE, nullptr), 1000);
  EXPECT_EQ(d.deal.items.rules.run.expect_rulekey, CMO_PRK_ENFORCE) << "the key is put back";
  // The key is still ENFORCE. Period 4 is three periods after the anchor, so the quarterly block
  // is due again and nothing is taken off.
  d.deal.curper = 4; // both due
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_BALANCE, nullptr), 1500);
  EXPECT_EQ(get_block_expect_pmt_prp(&d.deal, &q, CMO_PW_BALANCE, nullptr), 500);
}

// Blocks and classes accept different kinds: ALLOCSHORT is known for a class but not for a block,
// LOSS_INTEREST for a block but not for a class. ENTIRETY can be asked of a class but not reduced
// as one kind.
TEST(ExpectationErrors, MessagesAndReturnedValues) {
  struct Case {
    std::function<void(ExpectDeal &, block &, cmo_class &)> call;
    const char *message;
  } cases[] = {
      {[](ExpectDeal &d, block &b, cmo_class &) {
         get_block_expect_pmt_prp(&d.deal, &b, CMO_PW_ALLOCSHORT, nullptr);
       },
       "GET_BLOCK_EXPECT_PMT: bad paywhat keyword"},
      {[](ExpectDeal &d, block &, cmo_class &c) {
         get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_LOSS_INTEREST, nullptr);
       },
       "GET_CLASS_EXPECT_PMT: bad paywhat keyword"},
      {[](ExpectDeal &d, block &, cmo_class &c) {
         get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_NSINTSHORT, nullptr);
       },
       "GET_CLASS_EXPECT_PMT: bad paywhat keyword"},
      {[](ExpectDeal &d, block &, cmo_class &c) {
         reduce_class_expect_pmt(&d.deal, &c, CMO_PW_ENTIRETY, 5);
       },
       "REDUCE_CLASS_EXPECT_PMT: bad paywhat keyword"},
      {[](ExpectDeal &d, block &, cmo_class &c) {
         // UNSET is not the same as FALSE: FALSE quietly gives no expectation, while a payback
         // that was never decided is an error naming the class.
         c.class_shortfalls_payback[CMO_SHORTFALL_COUPONCAP] = CMO_PAYBACK_UNSET;
         get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_COUPONCAP_SHORT, nullptr);
       },
       "class_shortfalls_payback unknown for class SENIOR"},
      {[](ExpectDeal &d, block &, cmo_class &c) {
         // A class with subclasses has no member blocks to add up, and WRITEUP is a sum over the
         // member blocks.
         c.class_nsub = 1;
         get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_WRITEUP, nullptr);
       },
       "GET_CLASS_EXPECT_PMT: WRITEUP of class SENIOR needs a class whose members are blocks"},
      {[](ExpectDeal &d, block &, cmo_class &c) {
         c.class_nsub = 1;
         // ENFORCE takes the blocks that are not due off the class's figure, so it needs block
         // members as well. BALANCE without the key would not raise this error.
         d.deal.items.rules.run.expect_rulekey = CMO_PRK_ENFORCE;
         get_class_expect_pmt_prp(&d.deal, &c, CMO_PW_BALANCE, nullptr);
       },
       "GET_CLASS_EXPECT_PMT: ENFORCE of class SENIOR needs a class whose members are blocks"},
  };
  for (const Case &c : cases) {
    ExpectDeal d;
    cmo_class &cl = d.add_class("SENIOR");
    block &b = d.add_member(cl);
    EXPECT_NE(d.run([&] { c.call(d, b, cl); }).find(c.message), std::string::npos) << c.message;
  }
  // The second half checks what comes back when the error is taken and the call goes on:
  // expectations are 0, and a refused reduction leaves the balance alone. The three failing calls
  // leave one message each.
  ExpectDeal d;
  cmo_class &cl = d.add_class("SENIOR");
  block &b = d.add_member(cl);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(get_block_expect_pmt_prp(&d.deal, &b, CMO_PW_ENTIRETY, nullptr), 0);
  cl.class_nsub = 1;
  EXPECT_EQ(get_class_expect_pmt_prp(&d.deal, &cl, CMO_PW_WRITEUP, nullptr), 0);
  const double balance = cl.class_balance;
  reduce_class_expect_pmt(&d.deal, &cl, CMO_PW_ALLOCSHORT, 5);
  EXPECT_EQ(cl.class_balance, balance);
  EXPECT_EQ(trap.messages.size(), 3u);
}

// Each row pays one amount on a fresh class and reads back one field. A kind that touches two
// fields therefore has two rows: PRINCIPAL 800 takes min(800, 1000, 600) = 600 off both the
// allocation and the balance.
TEST(ReduceClass, PaymentsComeOffTheirExpectations) {
  using Field = std::function<double(const cmo_class &)>;
  const Field alloc_princ = [](const cmo_class &c) { return c.class_alloc_princ; };
  const Field balance = [](const cmo_class &c) { return c.class_balance; };
  // The kind is captured by value because the returned reader outlives this call and its
  // parameter.
  const auto carried = [](int32_t k) {
    return Field([k](const cmo_class &c) { return c.class_carried_shortfalls[k]; });
  };
  // For PRINCSHORT_LOSS the period's own loss is met first: of the 10 paid, 6 go to the loss and 4
  // to kind 2, 202 - 4 = 198. The loss field keeps its 6, so a second payment in the same period
  // would not find it reduced. PREPAYPENALTY and DEFERINT come off the allocated interest, 40 - 15
  // = 25.
  struct Case {
    int32_t paywhat;
    double amount;
    Field field;
    double after;
    const char *why;
  } cases[] = {
      {CMO_PW_PRINCIPAL, 800, alloc_princ, 400, "600 taken: at most the balance"},
      {CMO_PW_PRINCIPAL, 800, balance, 0, "the balance to 0"},
      {CMO_PW_PRINCIPAL, 100, alloc_princ, 900, "within both"},
      {CMO_PW_BALANCE, 700, balance, 0, "never below 0"},
      {CMO_PW_WRITEDOWN, 100, balance, 500, ""},
      {CMO_PW_UNPIK_BALANCE, 100, balance, 500, ""},
      {CMO_PW_INTEREST, 15, [](const cmo_class &c) { return c.class_alloc_int; }, 25, ""},
      {CMO_PW_PREPAYPENALTY, 15, [](const cmo_class &c) { return c.class_alloc_int; }, 25, ""},
      {CMO_PW_DEFERINT, 15, [](const cmo_class &c) { return c.class_alloc_int; }, 25, ""},
      {CMO_PW_INTSHORT_LOSS, 50, carried(0), 150, "kind 0"},
      {CMO_PW_INTSHORT_NSINT_PART, 6, carried(6), 200, "kind 6"},
      {CMO_PW_PRINCSHORT_LOSS, 10, carried(2), 198, "the first 6 is the period's own loss"},
      {CMO_PW_PRINCSHORT_LOSS, 10, [](const cmo_class &c) { return c.class_princ_loss; }, 6,
       "the loss itself is not changed"},
      {CMO_PW_NEGAM, 4, [](const cmo_class &c) { return c.class_alloc_negam; }, 5, ""},
      {CMO_PW_COUPONCAP_SHORT, 4, carried(4), 200, "kind 4"},
      {CMO_PW_WRITEUP, 100, balance, 700, "a writeup raises the balance"},
      {CMO_PW_WRITEUP_PRINCSHORT_LOSS, 100, balance, 700, ""},
      {CMO_PW_MORE_INTEREST, 100, balance, 600, "nothing"},
      {CMO_PW_WDBALINT_SHORT, 11, carried(11), 200, "kind 11"},
      {CMO_PW_WDBALINT, 4, [](const cmo_class &c) { return c.class_wdbalint_due; }, 10, ""},
      {CMO_PW_INTSHORT_COMPOUND, 1, carried(1), 200, "kind 1"},
      {CMO_PW_INTSHORT, 301, carried(1), 0, "all of kind 1, the rest left"},
      {CMO_PW_NOTIONAL_BALANCE, 50, [](const cmo_class &c) { return c.class_notional; }, 0,
       "not a notional class: nothing"},
  };
  for (const Case &c : cases) {
    ExpectDeal d;
    cmo_class &cl = d.add_class("C");
    d.add_member(cl);
    reduce_class_expect_pmt(&d.deal, &cl, c.paywhat, c.amount);
    EXPECT_DOUBLE_EQ(c.field(cl), c.after) << paywhat_list[c.paywhat] << ": " << c.why;
  }
}

TEST(ReduceClass, AsBalanceCapAndShortfallLeftovers) {
  ExpectDeal d;
  cmo_class &c = d.add_class("C");
  d.add_member(c);
  // A shortfall carried in the balance cannot exceed it. Paying 500 leaves a balance of 100, so
  // the carried 201 has to come down to 100 too, although the payment was not for a shortfall.
  c.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_AS_BALANCE;
  reduce_class_expect_pmt(&d.deal, &c, CMO_PW_BALANCE, 500);
  EXPECT_EQ(c.class_balance, 100);
  EXPECT_EQ(c.class_carried_shortfalls[CMO_SHORTFALL_INTEREST], 100) << "capped at the balance";

  // The return value is the part of the amount that was not used: 300 - 204 = 96.
  EXPECT_EQ(reduce_class_expect_shortfall(&d.deal, &c, CMO_SHORTFALL_COUPONCAP, 300), 96)
      << "204 taken, 96 left";
  EXPECT_EQ(c.class_carried_shortfalls[CMO_SHORTFALL_COUPONCAP], 0);
  // With FALSE the result is 0 as if all 300 had been used, yet the carried 211 stays as it was. A
  // result of 0 therefore does not prove that the shortfall went down.
  c.class_shortfalls_payback[CMO_SHORTFALL_WDBALINT] = CMO_PAYBACK_FALSE;
  EXPECT_EQ(reduce_class_expect_shortfall(&d.deal, &c, CMO_SHORTFALL_WDBALINT, 300), 0)
      << "FALSE: the whole amount counts as taken";
  EXPECT_EQ(c.class_carried_shortfalls[CMO_SHORTFALL_WDBALINT], 211);
}

TEST(ReduceClass, NonSupportedInterestShortfallsByShare) {
  ExpectDeal d;
  cmo_class &c = d.add_class("C");
  d.add_member(c);
  // Kinds 5 to 8 in order, 40 in all. The zero entry checks that a kind with nothing carried takes
  // no share of the 30.
  const double carried[4] = {10, 20, 0, 10};
  for (int32_t i = 0; i < 4; ++i) c.class_carried_shortfalls[5 + i] = carried[i];
  EXPECT_DOUBLE_EQ(reduce_class_expect_nsint_all_shortfall(&d.deal, &c, 30), 0);
  const double after[4] = {2.5, 5, 0, 2.5}; // 30 x 10/40, 30 x 20/40, 0, 30 x 10/40 taken
  for (int32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(c.class_carried_shortfalls[5 + i], after[i]);

  // With nothing carried, a share would be 0 / 0. The exact comparisons with 0 below would fail on
  // a NaN, so they also check that no such division reaches the fields.
  for (int32_t i = 0; i < 4; ++i) c.class_carried_shortfalls[5 + i] = 0;
  EXPECT_DOUBLE_EQ(reduce_class_expect_nsint_all_shortfall(&d.deal, &c, 50), 50)
      << "nothing expected: the 50 comes back";
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(c.class_carried_shortfalls[5 + i], 0);
  // The same empty case through the general entry by pay-what kind, which must leave the four
  // kinds at 0 as well.
  reduce_class_expect_pmt(&d.deal, &c, CMO_PW_INTSHORT_NSINT, 50);
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(c.class_carried_shortfalls[5 + i], 0);
}

} // namespace
