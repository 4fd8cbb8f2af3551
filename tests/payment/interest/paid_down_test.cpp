// Paid-down tests: the associated groups of a group by their paid-down periods, a block by its
// balance, PAID_DOWN_WHEN value, notional kind and INTBAL_DELAY, and a class by its members.
#include "payment/interest/paid_down.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/balance_fixture.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/rules/rules_fixture.h"
#include "payment/rules/class_fixture.h"
#include "support/taking_trap.h"

namespace {

// Groups 0..2: group 0 is associated with groups 1 and 2, which paid down in collateral
// periods 5 and 7.
struct GroupDeal : BalanceDeal {
  group g[3];
  group *slots[3] = {&g[0], &g[1], &g[2]};
  // Associations are group numbers, not pointers. They are looked up through the deal's v_groups,
  // and slots puts group n at index n, so 1 and 2 name g[1] and g[2].
  int16_t assoc[2] = {1, 2};
  GroupDeal() {
    deal.v_groups = slots;
    // The highest group number, not a count: slots has three entries for the numbers 0 to 2.
    deal.top_groupno = 2;
    g[1].gp_paiddown_per = 5;
    g[2].gp_paiddown_per = 7;
    g[0].gp_vassoc = assoc;
    g[0].gp_nassoc = 2;
  }
  // The pointers cleared here lead to arrays inside this object, and the BalanceDeal base is
  // destroyed after them. Clearing first keeps the later destructors away from storage they do not
  // own.
  ~GroupDeal() {
    g[0].gp_vassoc = nullptr;
    deal.v_groups = nullptr;
  }
};

// A group passes when its paid-down period is below per, or equal to it with allow_equal, and the
// answer is 1 only when every associated group passes. At per 7 group 1 passes with 5, while group
// 2 has 7: 7 < 7 fails and gives 0, 7 <= 7 holds and gives 1.
TEST(PaidDown, AssociatedGroups) {
  struct Case {
    int32_t per, allow_equal;
    int expect;
    const char *reason;
  } cases[] = {
      {8, 0, 1, "both groups paid down before period 8"},
      {7, 0, 0, "period 7 equals group 2's paid-down period"},
      {7, 1, 1, "which counts only with allow_equal"},
      {6, 1, 0, "group 2 has not paid down by period 6"},
  };
  for (const Case &c : cases) {
    GroupDeal d;
    EXPECT_EQ(cm_all_assoc_groups_paid_down(&d.deal, &d.g[0], c.per, c.allow_equal, 0), c.expect)
        << c.reason;
  }
  GroupDeal d;
  // Group 1 has no list, and an empty list does not count as "all paid down", not even at period
  // 99.
  EXPECT_EQ(cm_all_assoc_groups_paid_down(&d.deal, &d.g[1], 99, 1, 0), 0)
      << "a group without associated groups is never paid down by them";
  // g[0] points at this array, so the write changes the association the deal sees. Number 4 lies
  // above top_groupno 2, so the lookup raises an error whose text run hands back.
  d.assoc[1] = 4;
  EXPECT_NE(d.run([&] { cm_all_assoc_groups_paid_down(&d.deal, &d.g[0], 99, 1, 0); })
                .find("can't find GROUP# 4"),
            std::string::npos);
  // With the trap in place the same bad list lets the call return, so its result can be checked
  // too.
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cm_all_assoc_groups_paid_down(&d.deal, &d.g[0], 99, 1, 0), 0)
      << "a taken group error gives 0";
}

// The second paid-down periods (9 and 11) serve with use_second; a cap lowers either period.
TEST(PaidDown, SecondPeriodAndCap) {
  // The period compared is the smaller of the chosen one and the cap, where a cap of 0 means none.
  // In {10, 1, 8} group 2 has min(11, 8) = 8, and 8 < 10 passes. Equality is not allowed here, so
  // {6, 0, 6} fails on 6 < 6.
  struct Case {
    int32_t per, use_second, cap2;
    int expect;
    const char *reason;
  } cases[] = {
      {10, 1, 0, 0, "group 2's second period 11 is after 10"},
      {12, 1, 0, 1, "both second periods are before 12"},
      {10, 0, 0, 1, "the first periods 5 and 7 are before 10"},
      {10, 1, 8, 1, "a cap of 8 lowers group 2's second period 11 to 8"},
      {6, 0, 6, 0, "a cap of 6 lowers group 2's period 7 to 6, equal to 6"},
      {7, 0, 6, 1, "which is before 7"},
      {6, 0, 9, 0, "a cap above the period leaves 7"},
  };
  for (const Case &c : cases) {
    GroupDeal d;
    d.g[1].gp_paiddown_per2 = 9;
    d.g[2].gp_paiddown_per2 = 11;
    // Group 1 gets no cap and passes in every row, so each result hangs on group 2 alone.
    d.g[2].gp_paiddown_cap = c.cap2;
    EXPECT_EQ(cm_all_assoc_groups_paid_down(&d.deal, &d.g[0], c.per, 0, c.use_second), c.expect)
        << c.reason;
  }
}

TEST(PaidDown, BlockTest) {
  struct Case {
    // The notional rows keep curbal at 0, so the row with 5.0 can be not paid down only because of
    // accr_bal.
    double curbal, accr_bal;
    uint8_t with_notional, cpnbal_notional;
    int8_t intbal_delay;
    int32_t collatper, full;
    int32_t expect;
    const char *reason;
  } cases[] = {
      {0.0005, 0, 0, 0, 0, 2, 1, CMO_BLOCK_NOT_PAID_DOWN, "a balance of 0.0005 is not paid down"},
      {0.0004, 0, 0, 0, 0, 2, 1, CMO_BLOCK_PAID_DOWN, "0.0004 is"},
      {0.0005, 0, 0, 0, 0, 2, 0, CMO_BLOCK_PAID_DOWN, "without full the balance is not looked at"},
      {0, 0, 0, 0, 1, 2, 1, CMO_BLOCK_NOT_PAID_DOWN, "an INTBAL_DELAY block never is"},
      {0, 0, 2, 0, 0, 2, 0, CMO_BLOCK_PAID_DOWN_BY_STRUCTURE, "a notional block by structure"},
      {0, 0.0004, 2, 0, 0, 2, 1, CMO_BLOCK_PAID_DOWN, "a notional block by its accruing balance"},
      {0, 0.0004, 2, 0, 0, 1, 1, CMO_BLOCK_NOT_PAID_DOWN, "but not in the first collateral period"},
      {0, 5.0, 2, 0, 0, 2, 1, CMO_BLOCK_NOT_PAID_DOWN, "a notional balance left"},
      {0, 0, 0, 5, 0, 2, 1, CMO_BLOCK_NOT_PAID_DOWN, "a FORMULA notional (COUPON_BAL) never is"},
  };
  for (const Case &c : cases) {
    BalanceDeal d;
    block &b = d.add_block(d.add_tranche(), 100, c.curbal);
    b.blk_accr_bal = c.accr_bal;
    b.blk_notional = c.with_notional;
    b.blk_cpnbal_notional = c.cpnbal_notional;
    b.blk_intbal_delay = c.intbal_delay;
    d.deal.clock.collatper = c.collatper;
    EXPECT_EQ(cmo_addl_check_block_paid_down(&d.deal, &b, c.full, 0), c.expect) << c.reason;
  }
  BalanceDeal d;
  block &b = d.add_block(d.add_tranche(), 100, 0);
  // This kind needs the schedule numbered in blk_notional_sched. The deal has no schedule 2, so
  // the call must end in an error and not in a result.
  b.blk_notional = 6;
  b.blk_notional_sched = 2;
  EXPECT_NE(d.run([&] { cmo_addl_check_block_paid_down(&d.deal, &b, 1, 0); }).find("Bad schedule # 2."),
            std::string::npos)
      << "a SCHEDULE notional names a schedule the deal has";
}

// The formula's value is compared with 0.5, the limit included. It is evaluated only with full set
// and no_pdwhen clear, which is why 0.49 gives three different results below.
TEST(PaidDown, PaidDownWhen) {
  struct Case {
    const char *formula;
    int32_t full, no_pdwhen;
    int32_t expect;
    const char *reason;
  } cases[] = {
      {"0.5", 1, 0, CMO_BLOCK_PAID_DOWN, "PAID_DOWN_WHEN of exactly 0.5 is paid down"},
      {"0.49", 1, 0, CMO_BLOCK_NOT_PAID_DOWN, "0.49 is not"},
      {"0.49", 0, 0, CMO_BLOCK_PAID_DOWN_BY_STRUCTURE, "without full the formula is not evaluated"},
      {"0.49", 1, 1, CMO_BLOCK_PAID_DOWN, "no_pdwhen leaves the formula out"},
  };
  for (const Case &c : cases) {
    RuleDeal d;
    blkp b = d.deal.items.cmo_blkp_list;
    // A zero balance passes the balance test, which leaves the formula as the only thing that can
    // hold the block back.
    b->blk_curbal = 0;
    b->blk_paid_down_when_expr = cm_pars_expr_str(&d.deal, c.formula);
    int32_t r = -1;
    EXPECT_EQ(d.land([&] { r = cmo_addl_check_block_paid_down(&d.deal, b, c.full, c.no_pdwhen); }), 0);
    EXPECT_EQ(r, c.expect) << c.reason;
    free_expr_unlink(b->blk_paid_down_when_expr); // the fixture's blocks do not own it
    // The expression is freed by now, and the fixture is torn down at the end of this pass, so the
    // block must not keep the stale pointer.
    b->blk_paid_down_when_expr = nullptr;
  }
}

// The class needs its own balance and every member to be paid down. In the second row both members
// are at 0, so only the class balance of 0.0005 can give the 0.
TEST(PaidDown, ClassOfBlocks) {
  struct Case {
    double class_balance, bal1, bal2;
    int expect;
    const char *reason;
  } cases[] = {
      {0, 0, 0, 1, "no balance and both members paid down"},
      {0.0005, 0, 0, 0, "the class balance counts first"},
      {0, 0, 3, 0, "a member with a balance"},
  };
  for (const Case &c : cases) {
    ExpectDeal d;
    cmo_class &k = d.add_class("C");
    d.add_member(k).blk_curbal = c.bal1;
    d.add_member(k).blk_curbal = c.bal2;
    k.class_balance = c.class_balance;
    EXPECT_EQ(cm_class_paid_down(&d.deal, &k), c.expect) << c.reason;
  }
  ExpectDeal d;
  // An empty class counts as paid down, unlike a group without associated groups, which gives 0
  // above.
  cmo_class &empty = d.add_class("E");
  empty.class_balance = 0;
  EXPECT_EQ(cm_class_paid_down(&d.deal, &empty), 1) << "a class without member blocks is";
}

} // namespace
