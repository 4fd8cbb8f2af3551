// The classes' interest to pay at the start of the main rule section: the interest their blocks
// are owed, and the interest on written-down balances with its carried shortfalls.
#include "payment/classes/class_interest.h"

#include <gtest/gtest.h>

#include "deal/threads/thread_access.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "payment/rules/class_fixture.h"
#include "support/taking_trap.h"

namespace {

// A formula worth `text`, owned by the block it is given to.
exprp formula(const char *text) {
  char msg[EXPR_MSG_MAX + 1];
  int32_t pos = 0;
  return pars_expr_full(text, nullptr, nullptr, msg, &pos, text, nullptr, nullptr);
}

// Period 2 of a monthly deal: a block with a quarterly stage from period 1 is not due.
struct InterestDeal : ExpectDeal {
  InterestDeal() { deal.curper = 2; }
  void not_due(block &b) {
    b.blk_base_stage.stage_freq = 3;
    b.blk_base_stage.stage_anchor_per = 1;
  }
  // Links the classes into the deal's class list in the order they were added.
  void link() {
    for (size_t i = 0; i + 1 < classes.size(); ++i) classes[i].class_next = &classes[i + 1];
    deal.items.cmo_classp_list = &classes.front();
    deal.items.cmo_nclasses = static_cast<int16_t>(classes.size());
  }
};

TEST(ClassInterest, EveryClassGetsItsBlocksInterestDue) {
  InterestDeal d;
  cmo_class &two = d.add_class("TWO");
  d.add_member(two).blk_int_due = 50;
  d.add_member(two).blk_int_due = 25.5;
  cmo_class &none = d.add_class("NONE");
  d.link();
  // Last period's entitlements: the period's allocations start again from 0.
  two.class_pay.class_alloc_princ_sum = 120;
  none.class_pay.class_alloc_princ_sum = -4;
  cm_setup_class_inttopays(&d.deal);
  EXPECT_NEAR(two.class_alloc_int, 75.5, 1e-9);
  EXPECT_EQ(two.class_pay.class_alloc_princ_sum, 0);
  EXPECT_EQ(none.class_pay.class_alloc_princ_sum, 0);
  EXPECT_EQ(none.class_alloc_int, 0) << "40 before: a class without blocks is owed nothing";
  // Neither computes interest on a written-down balance: nothing due, no carried shortfall.
  for (const cmo_class *c : {&two, &none}) {
    EXPECT_EQ(c->class_wdbalint_due, 0);
    EXPECT_EQ(c->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT], 0);
  }
}

TEST(ClassInterest, WrittenDownBalanceInterestOfBlocksNotDue) {
  struct Case {
    uint8_t earn_int;
    bool with_sub;
    double class_short, block_short;
    const char *why;
  } cases[] = {
      {CMO_EARNINT_TRUE, false, 211, 111, "TRUE: a block not due does not compound"},
      {CMO_EARNINT_NO_ACCUM, false, 0, 0, "NO_ACCUM clears the class's and the blocks'"},
      {CMO_EARNINT_TRUE, true, 0, 111, "a class with subclasses carries none"},
  };
  for (const Case &c : cases) {
    InterestDeal d;
    cmo_class &k = d.add_class("K");
    d.not_due(d.add_member(k));
    cmo_class &below = d.add_class("BELOW");
    classp subs[] = {&below};
    if (c.with_sub) {
      k.class_vsub = subs;
      k.class_nsub = 1;
    }
    k.class_calc_wdbalint = 1;
    k.class_shortfalls_earn_int[CMO_SHORTFALL_WDBALINT] = c.earn_int;
    cm_setup_class_wdbal_int_topay(&d.deal, &k);
    EXPECT_EQ(k.class_wdbalint_due, 0) << c.why << ": 14 before";
    EXPECT_EQ(k.class_carried_shortfalls[CMO_SHORTFALL_WDBALINT], c.class_short) << c.why;
    EXPECT_EQ(d.members[0][0]->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT], c.block_short)
        << c.why;
    k.class_vsub = nullptr;
    k.class_nsub = 0;
  }
}

// A due block earns its interest due over its interest base on its written-down amount (50):
// the base is the balance (400), or the notional coupon balance (200) of a COUPON_BAL block; a
// base below 1e-9 earns nothing, and so does a notional block without a coupon balance. Under
// SHORTFALL_EARN_INT TRUE the block's carried WDBALINT shortfall (111) compounds at that rate.
TEST(ClassInterest, WrittenDownBalanceInterestOfDueBlocks) {
  struct Case {
    double curbal;
    uint8_t cpnbal_notional, notional;
    double period_int;
    double due, shortfall;
    const char *why;
  } cases[] = {
      {400, 0, 0, 10, 1.0, 111 * 1.02, "8 due on a balance of 400"},
      {400, 1, 1, 10, 2.0, 111 * 1.04, "8 due on a coupon balance of 200"},
      {0, 0, 0, 10, 0.0, 111, "no base"},
      {400, 0, 1, 0, 0.0, 111, "a notional block without interest of the period"},
  };
  for (const Case &c : cases) {
    InterestDeal d;
    cmo_class &k = d.add_class("K");
    block &b = d.add_member(k);
    k.class_calc_wdbalint = 1;
    k.class_balance = 1000;
    k.class_shortfalls_earn_int[CMO_SHORTFALL_WDBALINT] = CMO_EARNINT_TRUE;
    b.blk_curbal = c.curbal;
    b.blk_accr_bal = 200;
    b.blk_cpnbal_notional = c.cpnbal_notional;
    b.blk_notional = c.notional;
    b.blk_period_int = c.period_int;
    b.blk_int_due = 8;
    b.blk_princshort_accum = 50;
    b.blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] = 111;
    cm_setup_class_wdbal_int_topay(&d.deal, &k);
    EXPECT_NEAR(b.blk_wdbalint_due, c.due, 1e-12) << c.why;
    EXPECT_NEAR(k.class_wdbalint_due, c.due, 1e-12) << c.why;
    EXPECT_NEAR(b.blk_accum_shortfall[CMO_SHORTFALL_WDBALINT], c.shortfall, 1e-9) << c.why;
  }
}

// A due block without interest of the period earns at its coupon (6 %, 30 days, no day count:
// actual/360) on a unit balance, 0.005 per unit; a SHORTFALL_COMPOUND_RATE formula replaces the
// coupon (4 %: 1/300 per unit), and a negative one counts as 0, reported below -0.01 at error-check
// level 10. The block's written-down amount is 12 and its carried WDBALINT shortfall 111, which
// compounds at the unit rate under SHORTFALL_EARN_INT TRUE; the block's coupon stays 6 %.
TEST(ClassInterest, DueBlocksEarningOnAUnitBalance) {
  struct Case {
    const char *formula;
    double rate;
    bool reported;
  } cases[] = {
      {nullptr, 6.0 / 36000 * 30, false},
      {"4", 4.0 / 36000 * 30, false},
      {"-0.005", 0, false},
      {"-0.02", 0, true},
  };
  for (const Case &c : cases) {
    InterestDeal d;
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = 10;
    cmo_class &k = d.add_class("K");
    block &b = d.add_member(k);
    k.class_calc_wdbalint = 1;
    k.class_shortfalls_earn_int[CMO_SHORTFALL_WDBALINT] = CMO_EARNINT_TRUE;
    b.blk_curcpn = 6.0;
    b.b_ndays_accrue = 30;
    b.blk_period_int = 0;
    b.blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] = 111;
    if (c.formula) b.blk_sfc_expr[CMO_SHORTFALL_WDBALINT] = formula(c.formula);
    TakingTrap trap(&d.deal, true);
    cm_setup_class_wdbal_int_topay(&d.deal, &k);
    const char *why = c.formula ? c.formula : "the coupon";
    EXPECT_NEAR(b.blk_wdbalint_due, 12 * c.rate, 1e-12) << why;
    EXPECT_NEAR(k.class_wdbalint_due, 12 * c.rate, 1e-12) << why;
    EXPECT_NEAR(b.blk_accum_shortfall[CMO_SHORTFALL_WDBALINT], 111 * (1 + c.rate), 1e-9) << why;
    EXPECT_EQ(b.blk_curcpn, 6.0) << why;
    EXPECT_EQ(trap.took("SHORTFALL_COMPOUND_RATE formula evaluates to a negative value -0.02"),
              c.reported)
        << why;
  }
}

} // namespace
