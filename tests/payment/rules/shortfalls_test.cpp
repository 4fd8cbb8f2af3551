// The shortfalls a period leaves on blocks and classes, the settings that drop them, and the
// interest that carried shortfalls earn. Values are worked out from the hand-set state.
#include "payment/rules/shortfalls.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "clock/deal_clock.h"
#include "deal/threads/thread_access.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "payment/rules/class_fixture.h"
#include "support/taking_trap.h"
#include "util/deal_daycount.h"

namespace {

// A formula worth `text`, owned by the block it is given to.
exprp formula(const char *text) {
  // msg and pos are needed only during the call; just the returned expression outlives it, and it
  // then belongs to the caller.
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos = 0;
  return pars_expr_full(text, nullptr, nullptr, msg, &pos, text, nullptr, nullptr);
}

// Block 1 of class C with no shortfalls yet and 1000 of interest due.
struct ShortDeal : ExpectDeal {
  // Members are initialised in the order of declaration, so c has to stay above b: add_member
  // needs the class that add_class returned.
  cmo_class &c;
  block &b;
  explicit ShortDeal(int32_t payrule_freq = 1)
      : ExpectDeal(payrule_freq), c(add_class("C")), b(add_member(c)) {
    // The cases compare exact accumulated amounts, so each kind has to start at 0. The loss is
    // cleared too, because it decides which kind takes the interest due.
    for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k) b.blk_accum_shortfall[k] = 0;
    b.blk_int_due = 1000;
    b.blk_princ_loss = 0;
  }
  // The current part belongs to this period; the accumulated part is what is carried from period
  // to period. Many cases expect them to differ.
  double cur(int32_t k) const { return b.blk_cur_shortfall[k]; }
  double acc(int32_t k) const { return b.blk_accum_shortfall[k]; }
  // The interest step's INTSHORT_CAP amount for a period whose interest was the 1,000 due.
  void capped(double amount) {
    // The rate only has to put a cap in force; the limit itself comes from b_intshort_capamt,
    // which is why the cases vary the amount and leave 3.0 alone.
    b.blk_intshort_cap = 3.0;
    b.blk_period_int = 1000;
    b.b_intshort_capamt = amount;
  }
};

using Prepare = std::function<void(ShortDeal &)>;

// Each call turns one kind's source amount into its current and accumulated parts. The interest
// kinds draw on blk_int_due and clear it when they take it; the other kinds leave the 1,000 due
// untouched, as their last column shows.
TEST(BlockShortfalls, WhatThePeriodAdds) {
  struct Case {
    int32_t kind;
    // The factor scales what is recorded, not what is cleared: at 0.5 the shortfall is 500, yet
    // the interest due still goes to 0.
    double factor;
    Prepare setup;
    double cur, acc, int_due;
    const char *why;
  } cases[] = {
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &) {}, 1000, 1000, 0,
       "owed 1,000, nothing paid, no loss"},
      {CMO_SHORTFALL_INTEREST, 0.5, [](ShortDeal &) {}, 500, 500, 0, "a PORTION factor of 0.5"},
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &d) { d.b.blk_princ_loss = 7; }, 0, 0, 1000,
       "with a loss the interest goes to INTEREST_LOSS, not here"},
      {CMO_SHORTFALL_INTEREST, 1.0,
       [](ShortDeal &d) {
         // A loss alone does not redirect the interest. The class must also pay INTEREST_LOSS
         // back; otherwise the amount would be recorded under neither kind.
         d.b.blk_princ_loss = 7;
         d.c.class_shortfalls_payback[CMO_SHORTFALL_INTEREST_LOSS] = CMO_PAYBACK_FALSE;
       },
       1000, 1000, 0, "the class does not pay INTEREST_LOSS back"},
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &d) { d.b.blk_int_due = 0.004; }, 0, 0, 0,
       "0.004 is dropped"},
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &d) { d.b.blk_int_due = -20; }, 0, 0, 0,
       "a negative amount is nothing"},
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &d) { d.b.blk_intshort_cap = 1.234567e-14; }, 0,
       0, 0, "an INTSHORT_CAP of 0 leaves no interest shortfall"},
      // INTSHORT_CAP: of the period's 1,000 of interest only the 600 the cap rate gives can fall
      // short; what was paid counts against that 600 first.
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &d) { d.capped(600); }, 600, 600, 0,
       "only the interest up to the INTSHORT_CAP amount falls short"},
      {CMO_SHORTFALL_INTEREST, 1.0,
       [](ShortDeal &d) {
         // Paid interest is the period's 1,000 less the 300 still due, so 700. The capped 600 less
         // 700 is -100, which counts as 0, and the 300 due is cleared all the same.
         d.capped(600);
         d.b.blk_int_due = 1000 - 700;
       },
       0, 0, 0, "700 paid covers the capped 600: nothing falls short, nothing negative"},
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &d) { d.capped(1200); }, 1000, 1000, 0,
       "a cap amount above the period's interest takes nothing off"},
      {CMO_SHORTFALL_INTEREST, 1.0, [](ShortDeal &d) { d.capped(1.234567e-14); }, 0, 0, 0,
       "the zero-cap marker of the interest step leaves no interest shortfall"},
      {CMO_SHORTFALL_INTEREST_LOSS, 1.0,
       [](ShortDeal &d) {
         // The carried 300 changes kind but is not new this period, so the current part is 1,000
         // while the accumulated part is 1,300.
         d.b.blk_princ_loss = 7;
         d.b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 300;
       },
       1000, 1300, 0, "the 1,000 and the carried INTEREST 300 become INTEREST_LOSS"},
      {CMO_SHORTFALL_INTEREST_LOSS, 1.0, [](ShortDeal &) {}, 0, 0, 1000, "no loss: nothing"},
      {CMO_SHORTFALL_PRINCIPAL_LOSS, 1.0,
       [](ShortDeal &d) {
         // Only the new 40 is accumulated. The 5 already in the current part raises that part to
         // 45 but is not added to the carried amount.
         d.b.blk_princshort_new = 40;
         d.b.blk_cur_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS] = 5;
       },
       45, 40, 1000, "the current part keeps its 5 and gains 40"},
      {CMO_SHORTFALL_COUPONCAP, 1.0,
       [](ShortDeal &d) { d.b.blk_cur_shortfall[CMO_SHORTFALL_COUPONCAP] = 30; }, 30, 30, 1000,
       "the interest step's coupon-cap shortfall is accumulated"},
      {CMO_SHORTFALL_NSINT_PARTPREPAY, 1.0,
       [](ShortDeal &d) {
         // The flag must be set along with the amount, since a block's four amounts count only
         // while it is marked as holding them. Index 1 is the partial-prepayment one.
         d.b.blk_has_cur_nsints = 1;
         d.b.blk_cur_nsints[1] = 12;
       },
       12, 12, 1000, "the block's current NSINT_PARTPREPAY"},
      {CMO_SHORTFALL_NSINT_PARTPREPAY, 1.0,
       [](ShortDeal &d) {
         d.b.blk_has_cur_nsints = 1;
         d.b.blk_cur_nsints[1] = 12;
         d.c.class_shortfalls_payback[CMO_SHORTFALL_NSINT_PARTPREPAY] = CMO_PAYBACK_FALSE;
       },
       0, 0, 1000, "not paid back and not kept"},
      {CMO_SHORTFALL_PRINCIPAL, 1.0, [](ShortDeal &) {}, 0, 0, 1000, "PRINCIPAL adds nothing"},
  };
  for (const Case &c : cases) {
    ShortDeal d;
    c.setup(d);
    cm_calc_shortfalls_block(&d.deal, &d.c, &d.b, c.kind, c.factor);
    EXPECT_DOUBLE_EQ(d.cur(c.kind), c.cur) << c.why;
    EXPECT_DOUBLE_EQ(d.acc(c.kind), c.acc) << c.why;
    EXPECT_DOUBLE_EQ(d.b.blk_int_due, c.int_due) << c.why;
    // The accumulated 1,300 picks out the case with a carried INTEREST shortfall. That amount was
    // moved, so its old place must be empty or it would be owed twice.
    if (c.kind == CMO_SHORTFALL_INTEREST_LOSS && c.acc == 1300) {
      EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST), 0) << c.why;
    }
  }
}

// Each kind has a pair of bits in the setting: 1 and 2 for INTEREST_LOSS, 4 and 8 for INTEREST.
// Only the second bit of a pair drops shortfalls computed here.
TEST(BlockShortfalls, SettingsBitsDropComputedShortfalls) {
  ShortDeal d;
  cmo_altu_settings altu;
  altu.altu_ignore_block_accum_shortfalls = 8; // the second bit of INTEREST
  d.deal.altu = &altu;
  cm_calc_shortfalls_block(&d.deal, &d.c, &d.b, CMO_SHORTFALL_INTEREST, 1.0);
  EXPECT_EQ(d.cur(CMO_SHORTFALL_INTEREST), 0);
  EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST), 0);
  altu.altu_ignore_block_accum_shortfalls = 4; // the first bit: update files only
  // Set again so that the result does not depend on what the first call left due.
  d.b.blk_int_due = 1000;
  cm_calc_shortfalls_block(&d.deal, &d.c, &d.b, CMO_SHORTFALL_INTEREST, 1.0);
  EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST), 1000);
  // The second bit of INTEREST_LOSS clears a carried INTEREST shortfall instead of moving it.
  altu.altu_ignore_block_accum_shortfalls = 2;
  // The previous call left 1,000 carried as INTEREST. Without the bit, that and the new 1,000
  // would make an INTEREST_LOSS of 2,000; with it both kinds end at 0.
  d.b.blk_princ_loss = 7;
  d.b.blk_int_due = 1000;
  cm_calc_shortfalls_block(&d.deal, &d.c, &d.b, CMO_SHORTFALL_INTEREST_LOSS, 1.0);
  EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST), 0);
  EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST_LOSS), 0);
  // altu is a local that is destroyed before the deal, so the pointer must not outlive this test
  // body.
  d.deal.altu = nullptr;
}

// With AS_BALANCE the shortfall of 1,000 is also added to the block's balance, besides being
// carried.
TEST(BlockShortfalls, AsBalanceAddsToTheBalance) {
  ShortDeal d;
  d.c.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_AS_BALANCE;
  cm_calc_shortfalls_block(&d.deal, &d.c, &d.b, CMO_SHORTFALL_INTEREST, 1.0);
  EXPECT_EQ(d.b.blk_curbal, 2000);
  // The accumulated shortfall never exceeds the balance when it earns.
  d.b.blk_curbal = 600;
  // The carried 1,000 is above the lowered balance of 600, so the earning step cuts it to 600.
  cm_shortfalls_earnint(&d.deal);
  EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST), 600);
}

// Payment rules every 3 periods; block 1 pays monthly, block 2 quarterly in periods 2, 5, 8, ...
TEST(ClassShortfalls, PaymentRulePeriodsAndDueBlocks) {
  // Two blocks with different payment periods share a class, and the rules run on a third rhythm,
  // so the test can tell whether a block was taken for its own due period or because of the rules.
  ShortDeal d(3);
  block &q = d.add_member(d.c);
  for (double &s : q.blk_accum_shortfall) s = 0;
  q.blk_int_due = 400;
  q.blk_princ_loss = 0;
  q.blk_princshort_new = 30;
  // With a frequency of 3 anchored at period 2, the block is due when (p - 2) % 3 is 0; the
  // searches below use the same formula.
  q.blk_base_stage.stage_freq = 3;
  q.blk_base_stage.stage_anchor_per = 2;
  d.b.blk_princshort_new = 20;
  // Looks for a period that is neither a payment-rule period nor one where the quarterly block is
  // due, so only the monthly block may move its interest. 0 means none was found, which the
  // assertion stops on.
  int32_t off = 0;
  for (int32_t p = 2; p < 12 && !off; ++p)
    if (!cm_is_payrule_per(&d.deal, p, nullptr) && (p - 2) % 3 != 0) off = p;
  ASSERT_NE(off, 0);
  d.deal.curper = off;
  calc_shortfalls_class(&d.deal, &d.c, 0);
  EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST), 1000) << "the monthly block is due";
  EXPECT_EQ(q.blk_accum_shortfall[CMO_SHORTFALL_INTEREST], 0) << "the quarterly one is not";
  EXPECT_EQ(q.blk_int_due, 400);
  // Principal losses do not wait for a block's due period: the 30 is taken in the same call that
  // leaves the quarterly block's 400 of interest alone.
  EXPECT_EQ(q.blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS], 30) << "every block";
  EXPECT_EQ(d.acc(CMO_SHORTFALL_PRINCIPAL_LOSS), 20);
  EXPECT_EQ(d.c.class_alloc_princ, 1000) << "outside payment-rule periods nothing is reset";

  // Looks for a payment-rule period in which the quarterly block is still not due by its own
  // schedule, so that taking its 400 can only come from the rule period.
  int32_t on = 0;
  for (int32_t p = off + 1; p < 40 && !on; ++p)
    if (cm_is_payrule_per(&d.deal, p, nullptr) && (p - 2) % 3 != 0) on = p;
  ASSERT_NE(on, 0);
  d.deal.curper = on;
  calc_shortfalls_class(&d.deal, &d.c, 0);
  EXPECT_EQ(q.blk_accum_shortfall[CMO_SHORTFALL_INTEREST], 400)
      << "payment-rule periods take every block";
  EXPECT_EQ(d.c.class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], 1000)
      << "the unpaid principal allocation";
  // The class's allocations are emptied once the unpaid part is carried, so the next rule period
  // does not count the same amount again.
  EXPECT_EQ(d.c.class_alloc_princ, 0);
  EXPECT_EQ(d.c.class_alloc_int, 0);
  EXPECT_EQ(d.c.class_wdbalint_due, 0);
}

TEST(ClassShortfalls, TreeAndDummyClasses) {
  ShortDeal d;
  cmo_class &top = d.add_class("TOP");
  classp sub = &d.c;
  // class_vsub is an array of class_nsub pointers, and the address of the one local pointer serves
  // as an array of one.
  top.class_nsub = 1;
  top.class_vsub = &sub;
  calc_shortfalls_tree(&d.deal, &top);
  EXPECT_EQ(top.class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], 210)
      << "a parent of a class that is not dummy is left alone";
  EXPECT_EQ(d.c.class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], 1000);
  EXPECT_EQ(d.acc(CMO_SHORTFALL_INTEREST), 1000) << "its member block";

  d.c.class_role_bits = CMO_CLASS_DUMMY;
  // Given anew because a payment-rule period resets the allocation to 0, as the first pass over
  // the tree did.
  d.c.class_alloc_princ = 500;
  calc_shortfalls_tree(&d.deal, &top);
  EXPECT_EQ(top.class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], 1000)
      << "the parent of a dummy class takes its allocation shortfall";
  EXPECT_EQ(d.c.class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], 0) << "none for a dummy";
  // sub goes out of scope before the deal does, so the parent must stop pointing at it.
  top.class_vsub = nullptr;
}

TEST(ShortfallInterest, CompoundingModes) {
  // RESULT gives the new total, so the interest is 10,500 - 10,000 = 500. AMT gives the interest
  // itself, 10,000 + 42. Interest is earned only on what was carried in, the accumulated part less
  // the current one: with 70 and 70 that is 0, so nothing is added.
  struct Case {
    uint8_t mode;
    const char *text; // the kind's formula; NULL none
    uint8_t earn;
    double carried, current;
    double acc_after;
    const char *why;
  } cases[] = {
      {CMO_SFC_RESULT, "10500", CMO_EARNINT_TRUE, 10000, 0, 10500, "RESULT 10,500 earns 500"},
      {CMO_SFC_AMT, "42", CMO_EARNINT_TRUE, 10000, 0, 10042, "AMT: the formula is the interest"},
      {CMO_SFC_AMT, nullptr, CMO_EARNINT_TRUE, 10000, 0, 10000, "AMT without a formula: 0"},
      {CMO_SFC_RESULT, "10500", CMO_EARNINT_FALSE, 10000, 0, 10000, "FALSE earns nothing"},
      {CMO_SFC_RATE, nullptr, CMO_EARNINT_NO_ACCUM, 10000, 70, 70, "NO_ACCUM keeps the period's"},
      {CMO_SFC_RATE, nullptr, CMO_EARNINT_TRUE, 70, 70, 70, "RATE with nothing carried in"},
  };
  for (const Case &c : cases) {
    ShortDeal d;
    d.c.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = c.earn;
    d.b.blk_sfc_mode[CMO_SHORTFALL_INTEREST] = c.mode;
    if (c.text) d.b.blk_sfc_expr[CMO_SHORTFALL_INTEREST] = formula(c.text);
    d.b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = c.carried;
    d.b.blk_cur_shortfall[CMO_SHORTFALL_INTEREST] = c.current;
    // Set in each case to show that the block's principal-loss total is refreshed whatever the
    // INTEREST kind's mode is.
    d.b.blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL_LOSS] = 33;
    cm_shortfalls_earnint(&d.deal);
    EXPECT_DOUBLE_EQ(d.acc(CMO_SHORTFALL_INTEREST), c.acc_after) << c.why;
    EXPECT_EQ(d.b.blk_princshort_accum, 33) << "follows the accumulated principal-loss kind";
  }
  ShortDeal d;
  d.c.class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = CMO_EARNINT_TRUE;
  d.b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 10000;
  // RATE without a formula: the block's fixed 6 % coupon for its 30 days of accrual (30/360).
  d.b.blk_origcpn = 6.0;
  d.b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
  // 10,000 x 6 % x 30 / 360 = 50, so 10,050 is carried on.
  d.b.b_ndays_accrue = 30;
  cm_shortfalls_earnint(&d.deal);
  EXPECT_NEAR(d.acc(CMO_SHORTFALL_INTEREST), 10000 + 10000 * 6.0 * 0.01 * 30 / 360, 1e-9);
  EXPECT_NEAR(d.b.blk_shortfall_int, 50.0, 1e-9);
  // RATE with a SHORTFALL_COMPOUND_RATE formula: its 4 % for the same 30 days on the 10,050 now
  // carried in; the block's coupon is left as it was.
  d.b.blk_sfc_expr[CMO_SHORTFALL_INTEREST] = formula("4");
  // The formula's rate replaces the coupon only for this calculation: 10,050 x 4 % x 30 / 360 =
  // 33.50. The saved coupon shows that the block's own rate is not left changed.
  const double coupon = d.b.blk_curcpn;
  cm_shortfalls_earnint(&d.deal);
  EXPECT_NEAR(d.acc(CMO_SHORTFALL_INTEREST), 10050 + 10050 * 4.0 * 0.01 * 30 / 360, 1e-9);
  EXPECT_EQ(d.b.blk_curcpn, coupon);
  // Kinds above COUPONCAP without a formula of their own use the NSINT one.
  d.b.blk_sfc_mode[CMO_SHORTFALL_NSINT_LOSS] = CMO_SFC_AMT;
  // The mode is still read from the kind itself and only the formula is borrowed. AMT returns that
  // formula as the interest, so 7 comes out even with nothing carried.
  d.b.blk_sfc_expr[CMO_SHORTFALL_NSINT] = formula("7");
  EXPECT_EQ(cm_calc_int_on_shortfall(&d.deal, &d.b, CMO_SHORTFALL_NSINT_LOSS, 0, 0, nullptr), 7);
}

// A negative SHORTFALL_COMPOUND_RATE counts as 0; below -0.01 it is also reported at error-check
// level 10, not fatally.
TEST(BlockShortfalls, NegativeCompoundRate) {
  struct Case {
    const char *text;
    int32_t level;
    bool reported;
  } cases[] = {{"-0.005", 10, false}, {"-0.02", 10, true}, {"-0.02", 9, false}};
  for (const Case &c : cases) {
    ShortDeal d;
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = c.level;
    d.b.blk_sfc_expr[CMO_SHORTFALL_INTEREST] = formula(c.text);
    d.b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
    d.b.b_ndays_accrue = 30;
    // Starts at -1 so that the expected 0 must have been written by the call.
    double rate = -1;
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(cm_calc_int_on_shortfall(&d.deal, &d.b, CMO_SHORTFALL_INTEREST, 10000, 1, &rate), 0)
        << c.text;
    EXPECT_EQ(rate, 0) << c.text;
    // A rate of -0.005 is within the tolerance and -0.02 is not, but at level 9 even -0.02 stays
    // silent. In all three cases the rate and the interest are 0, so the 10,000 never shrinks.
    EXPECT_EQ(trap.took("SHORTFALL_COMPOUND_RATE formula evaluates to a negative value -0.02"),
              c.reported)
        << c.text << " at level " << c.level;
  }
}

} // namespace
