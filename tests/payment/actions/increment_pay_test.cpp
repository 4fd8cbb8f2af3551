// DECREMENT and INCREMENT on the pay-action deal (blocks A#1, A#2 and B with balances 100, 60
// and 40), each rule's action run by hand on hand-set period amounts.
#include "payment/actions/increment_pay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "payment/actions/dispatcher.h"
#include "payment/actions/pay_fixture.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

namespace {

constexpr double kTol = 1e-9;

struct IncDeal : PayDeal {
  explicit IncDeal(const std::string &rule) : PayDeal(rule) {
    funds(500);
    blk(1)->blk_int_paid = 7;
    blk(2)->blk_int_paid = 3;
    blk(1)->blk_prin_paid = 20;
    blk(2)->blk_prin_paid = 5;
  }
  const prp *clause() { return main()->ps_blocks->pb_pay; }
  int adjust() {
    return land([&] {
      increment_pay(&deal, clause(), clause()->pr_subtype == CMO_PAY_INCREMENT);
    });
  }
};

// Which field of which block moves, and by how much.
TEST(IncrementPay, AdjustsTheNamedField) {
  struct Case {
    const char *rule;
    int32_t block;             // 0: the deal's bond value
    double ::block::*field;
    double after;
    const char *reason;
  } cases[] = {
      {"PAY: INCREMENT ( \"B\" BY 100 )", 3, &::block::blk_curbal, 140,
       "a plain block is its balance"},
      {"PAY: DECREMENT ( BALANCE \"B\" BY 15 )", 3, &::block::blk_curbal, 25, "BALANCE"},
      {"PAY: INCREMENT ( \"B\" INTPMT \"A#1\" , \"A#2\" )", 3, &::block::blk_curbal, 50,
       "INTPMT adds the listed blocks' interest of the period"},
      {"PAY: DECREMENT ( \"B\" PRINCPMT \"A#1\" , \"A#2\" )", 3, &::block::blk_curbal, 15,
       "PRINCPMT their principal"},
      {"PAY: INCREMENT ( INTEREST \"A#1\" BY 5 )", 1, &::block::blk_int_paid, 12, "INTEREST"},
      {"PAY: DECREMENT ( PRINCIPAL \"A#1\" BY 5 )", 1, &::block::blk_prin_paid, 15,
       "PRINCIPAL"},
      {"PAY: DECREMENT ( INTEREST \"A#1\" BY 0.0004 )", 1, &::block::blk_int_paid, 6.9996,
       "a tiny interest change still counts"},
      {"PAY: DECREMENT ( \"B\" BY 0.0004 )", 3, &::block::blk_curbal, 40,
       "a balance change below 0.0005 is none"},
      {"PAY: DECREMENT ( \"B\" BY 40.5 )", 3, &::block::blk_curbal, -0.5,
       "within the tolerance of 1 the balance may go below 0"},
      {"PAY: DECREMENT ( \"B\" BY 42 )", 3, &::block::blk_curbal, 0,
       "past the tolerance the balance stops at 0"},
      {"PAY: INCREMENT ( BOND_VALUE BY 1000 )", 0, nullptr, 1500,
       "BOND_VALUE raises the undistributed bond value"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    IncDeal d(c.rule);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    ASSERT_EQ(d.adjust(), 0) << d.msg();
    const double now = c.block ? d.blk(c.block)->*c.field : d.run().cmo_bv;
    EXPECT_NEAR(now, c.after, kTol);
  }
}

// A decrement past the tolerance is reported at the MODERATE check level for a top deal and the
// EXTENDED level for a child deal; reported or not, the balance stops at 0. A deal opened with
// closing-schedule case 12 allows 1,000 below 0.
TEST(IncrementPay, ADecrementPastZeroIsReportedByCheckLevel) {
  struct Case {
    int32_t level;
    bool child;
    int32_t closing_case;
    double by, after;
    bool reported;
  } cases[] = {
      {CMO_ERRCHK_MODERATE, false, 0, 42, 0, true},
      {CMO_ERRCHK_SERIOUS, false, 0, 42, 0, false},
      {CMO_ERRCHK_MODERATE, true, 0, 42, 0, false},
      {CMO_ERRCHK_EXTENDED, true, 0, 42, 0, true},
      {CMO_ERRCHK_MODERATE, false, 12, 1000, -960, false},
      {CMO_ERRCHK_MODERATE, false, 12, 1041, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.by);
    SCOPED_TRACE(c.level);
    char rule[80];
    std::snprintf(rule, sizeof rule, "PAY: DECREMENT ( \"B\" BY %g )", c.by);
    IncDeal d(rule);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    cmo parent;
    if (c.child) d.deal.parent = &parent;
    d.deal.closing_sched_case = static_cast<decltype(d.deal.closing_sched_case)>(c.closing_case);
    d.deal.errp->errchk_level = c.level;
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(d.adjust(), 0) << d.msg();
    d.deal.parent = nullptr;
    EXPECT_NEAR(d.blk(3)->blk_curbal, c.after, kTol);
    char report[120];
    std::snprintf(report, sizeof report, "Attempt to decrement balance 40.000000 of BLOCK B by %f",
                  -c.by);
    EXPECT_EQ(trap.took(report), c.reported) << (trap.messages.empty() ? "" : trap.messages[0]);
  }
}

// With CLASS the rule adjusts the class: its balance, its interest or its principal of the
// period.
TEST(IncrementPay, AdjustsAClassWithTheClassModifier) {
  struct Case {
    const char *rule;
    double balance, interest, principal;
  } cases[] = {
      {"PAY: INCREMENT ( BALANCE \"B\" BY 5 )", 1005, 30, 20},
      {"PAY: DECREMENT ( INTEREST \"B\" BY 5 )", 1000, 25, 20},
      {"PAY: INCREMENT ( PRINCIPAL \"B\" BY 5 )", 1000, 30, 25},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    IncDeal d(c.rule);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    cmo_class k;
    std::snprintf(k.class_name.text, sizeof k.class_name.text, "K");
    k.class_no = 1;
    k.class_curbal = 1000;
    k.class_pay.class_int_recv = 30;
    k.class_pay.class_prin_recv = 20;
    d.deal.items.cmo_classp_list = &k;
    d.deal.items.cmo_nclasses = 1;
    // The CLASS form of the record: its target is class K instead of block B.
    prp *record = d.main()->ps_blocks->pb_pay;
    record->pr_class = 1;
    record->pr_segs[0]->pra_next->pra_code = k.class_no;
    EXPECT_EQ(d.adjust(), 0) << d.msg();
    d.deal.items.cmo_classp_list = nullptr;
    EXPECT_NEAR(k.class_curbal, c.balance, kTol);
    EXPECT_NEAR(k.class_pay.class_int_recv, c.interest, kTol);
    EXPECT_NEAR(k.class_pay.class_prin_recv, c.principal, kTol);
    EXPECT_EQ(d.blk(3)->blk_curbal, 40) << "block B is left alone";
  }
}

// An amount keyword other than BY, INTPMT or PRINCPMT is fatal and changes nothing.
TEST(IncrementPay, AnotherAmountKeywordIsFatal) {
  IncDeal d("PAY: INCREMENT ( \"B\" BY 5 )");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  prap *key = d.main()->ps_blocks->pb_pay->pr_segs[0]->pra_next->pra_next;
  key->pra_code = PRA_CODE_ARGKEY_FIRST + ARGKEY_MAX;
  EXPECT_NE(d.adjust(), 0);
  EXPECT_NE(d.msg().find(CMO_MSG_INCDEC_KEYWORD), std::string::npos) << d.msg();
  EXPECT_EQ(d.blk(3)->blk_curbal, 40);
}

// The dispatcher runs the adjustments even when the rule has nothing to pay.
TEST(IncrementPay, RunsThroughTheDispatcherWithoutCash) {
  IncDeal d("PAY: INCREMENT ( \"B\" BY 100 )");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.funds(0);
  ASSERT_EQ(d.land([&] { cmo_pay(&d.deal, d.main()->ps_blocks); }), 0) << d.msg();
  EXPECT_NEAR(d.blk(3)->blk_curbal, 140, kTol);
}

} // namespace
