// FROM sources: the amounts each clause sets up from the period's bond value, accrual, spread
// and cash, what the previous rule left, subaccounts, blocks, a cash account and NOWHERE; the
// services behind ACCRUAL OF and SUBACCOUNT lists; the errors with their deal-file lines.
#include "payment/rules/from_sources.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "parser/rules/rules_fixture.h"
#include "payment/rules/from_services.h"
#include "support/taking_trap.h"

namespace {

// A rule deal (tranche A: blocks 1 and 2, B: block 3) whose first rule block is read from the
// text, with a period of bond value 1000, accrual 200, spread 50 and cash 800.
struct FromDeal : RuleDeal {
  explicit FromDeal(const std::string &text) {
    parsed = text.empty() ? 0 : rules(text + "\nPAY: SEQUENTIAL(\"A\")");
    deal.rec_file_kind = CMO_PARSED;
    run().cmo_bv = 1000;
    run().cmo_accrual = 200;
    run().cmo_spread = 50;
    run().cmo_deal_cash = 800;
  }
  int parsed = 0;
  cmo_rule_run &run() { return deal.items.rules.run; }
  cmo_rule_sources &src() { return deal.items.rules.run.src; }
  void set_var(int32_t n, double v) { cm_symvar_entry(&deal, n)->sv_value = v; }
  // Runs the FROM step of the first block (no rule when there is none); 0, or the jump value.
  int from() {
    return land([&] { cmo_from(&deal, block(0)); });
  }
};

struct Expected {
  double total, bv, accrual, spread;
};

void expect_sources(FromDeal &d, const Expected &e, const std::string &why) {
  EXPECT_NEAR(d.run().cmo_from_amt, e.total, 1e-9) << why;
  EXPECT_NEAR(d.src().src_bv, e.bv, 1e-9) << why;
  EXPECT_NEAR(d.src().src_accrual, e.accrual, 1e-9) << why;
  EXPECT_NEAR(d.src().src_spread, e.spread, 1e-9) << why;
}

TEST(FromSources, PeriodAmountsByClause) {
  struct Case {
    const char *from;
    Expected expect;
    const char *reason;
  } cases[] = {
      {"FROM: BOND_VALUE(0)", {200, 0, 200, 0}, "a single 0% BOND_VALUE: the whole accrual"},
      {"FROM: ACCRUAL(0)", {1000, 1000, 0, 0}, "a single 0% ACCRUAL: the whole bond value"},
      {"FROM: BOND_VALUE(0)\nFROM: ACCRUAL(50)", {100, 0, 100, 0},
       "with two clauses 0% is a plain 0% source"},
      {"FROM: BOND_VALUE(50)", {500, 500, 0, 0}, "50% of the bond value"},
      {"FROM: BOND_VALUE(100)\nFROM: ACCRUAL(100)", {1200, 1000, 200, 0}, "both in full"},
      {"FROM: SPREAD(40)", {20, 0, 0, 20}, "40% of the spread"},
      {"FROM: CASH_ACCOUNT(50)", {400, 0, 0, 0}, "50% of the deal's cash"},
  };
  for (const Case &c : cases) {
    FromDeal d(c.from);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    ASSERT_EQ(d.from(), 0) << c.reason << ": " << d.msg();
    expect_sources(d, c.expect, c.reason);
  }
}

TEST(FromSources, WithoutFromTheRuleHasThePeriod) {
  FromDeal d("");
  ASSERT_EQ(d.from(), 0) << d.msg();
  expect_sources(d, {1200, 1200, 0, 0}, "bond value plus accrual, on the ordinary basis");
  d.deal.hdr.cash_basis = 1;
  ASSERT_EQ(d.from(), 0) << d.msg();
  EXPECT_NEAR(d.run().cmo_from_amt, 800, 1e-9) << "the period's cash on the cash basis";

  FromDeal nowhere("");
  nowhere.run().nowhere_default = 1;
  EXPECT_NE(nowhere.from(), 0);
  EXPECT_NE(nowhere.msg().find("Empty from rule should be handled in parser (NOWHERE)"),
            std::string::npos)
      << nowhere.msg();
}

// Under class allocation percentages a rule without FROM may draw on the bond value only as far
// as the principal allocated to the class of the block it pays: block 1 without a rule, the first
// block named by its parsed PAY record otherwise (a keyword before it is passed over). A block
// without a class leaves the period's sources whole. The deal has no root class here, the state
// in which the limit applies to a rule with a PAY part; with a root class such a rule takes the
// class path (the next test).
TEST(FromSources, WithoutFromTheClassAllocationLimitsTheBondValue) {
  struct Case {
    const char *rule;     // the rule block's text; empty: no rule
    bool block1_in_class; // block 1 belongs to the class allocated 300
    double expect;
    const char *reason;
  } cases[] = {
      {"", true, 300, "no rule: block 1's class allocation"},
      {"", false, 1200, "block 1 has no class: bond value plus accrual"},
      {"PAY: AS_INTEREST(\"B\")", true, 100, "the rule pays block 3 (B), whose class has 100"},
      {"PAY: AS_INTEREST(\"A#2\")", true, 1200,
       "the rule pays block 2, which has no class: block 1's class does not limit it"},
      {"PAY: DECREMENT(PRINCIPAL \"B\" BY 5)", true, 100,
       "the keyword PRINCIPAL comes first: the scan goes on to block 3"},
  };
  for (const Case &c : cases) {
    FromDeal d(c.rule);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    cmo_class first, third;
    first.class_alloc_princ = 300;
    third.class_alloc_princ = 100;
    if (c.block1_in_class) cmo_blockno_p(&d.deal, 1)->blk_classp = &first;
    cmo_blockno_p(&d.deal, 3)->blk_classp = &third;
    d.run().alloc_pct_on = 1;
    ASSERT_EQ(d.from(), 0) << c.reason << ": " << d.msg();
    expect_sources(d, {c.expect, c.expect, 0, 0}, c.reason);
    for (int32_t n = 1; n <= 3; ++n) cmo_blockno_p(&d.deal, n)->blk_classp = nullptr;
  }
}

// With a root class, a rule without FROM whose PAY pays a class's block should have been given
// its FROM CLASS clause by the rule validation, and is refused; a rule that only adds or removes
// draws without limit and leaves the sources as they were. No class allocation limits either.
TEST(FromSources, WithAClassTreeAPayRuleWithoutFromTakesTheClassPath) {
  struct Case {
    const char *rule;
    const char *error; // nullptr: the rule draws without limit
    const char *reason;
  } cases[] = {
      {"PAY: AS_INTEREST(\"B\")", CMO_MSG_EMPTY_FROM_CLASS, "block 3 belongs to a class"},
      {"PAY: DECREMENT(PRINCIPAL \"B\" BY 5)", nullptr, "a DECREMENT deduces no class"},
  };
  for (const Case &c : cases) {
    FromDeal d(c.rule);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    cmo_class root, third;
    third.class_parent = &root;
    third.class_alloc_princ = 100;
    d.deal.items.cmo_root_classp = &root;
    cmo_blockno_p(&d.deal, 3)->blk_classp = &third;
    d.run().alloc_pct_on = 1;
    d.src().src_bv = 7;
    const int jumped = d.from();
    if (c.error) {
      EXPECT_NE(jumped, 0) << c.reason;
      EXPECT_NE(d.msg().find(c.error), std::string::npos) << c.reason << ": " << d.msg();
    } else {
      ASSERT_EQ(jumped, 0) << c.reason << ": " << d.msg();
      EXPECT_EQ(d.run().cmo_from_amt, 1e21) << c.reason;
      EXPECT_EQ(d.src().src_bv, 7) << c.reason;
    }
    cmo_blockno_p(&d.deal, 3)->blk_classp = nullptr;
    d.deal.items.cmo_root_classp = nullptr;
  }
}

TEST(FromSources, RemainingConstrainedScalesWhatThePreviousRuleLeft) {
  FromDeal d("FROM: REMAINING_CONSTRAINED(50)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.src().src_bv = 400;
  d.src().src_accrual = 100;
  d.src().src_spread = 20;
  d.run().cmo_from_amt = 520;
  ASSERT_EQ(d.from(), 0) << d.msg();
  expect_sources(d, {520, 200, 50, 10}, "halved sources, the previous total unscaled");
}

TEST(FromSources, SubaccountsTakeTheSmallestUnlessClassic) {
  struct Case {
    double v1, v2;
    bool classic;
    double expect;
    const char *reason;
  } cases[] = {
      {50, 30, false, 30, "the smaller of V1 and V2"},
      {50, 30, true, 50, "V1 alone under CLASSIC_SUBACCOUNT"},
      {-5, 30, false, 0, "a negative value gives 0"},
      {5000, 3000, false, 1200, "capped at bond value plus accrual"},
  };
  for (const Case &c : cases) {
    FromDeal d("FROM: SUBACCOUNT(V1, V2)");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.set_var(1, c.v1);
    d.set_var(2, c.v2);
    d.run().classic_subaccount = c.classic;
    ASSERT_EQ(d.from(), 0) << c.reason << ": " << d.msg();
    expect_sources(d, {c.expect, c.expect, 0, 0}, c.reason);
    EXPECT_EQ(d.src().src_subacct, 1) << c.reason;
    EXPECT_NE(d.src().src_more_subaccts, nullptr) << c.reason;
  }
}

TEST(FromSources, SubaccountBindings) {
  FromDeal nowhere("FROM: SUBACCOUNT(V1, NOWHERE 70)");
  ASSERT_EQ(nowhere.parsed, 0) << nowhere.msg();
  nowhere.set_var(1, 50);
  ASSERT_EQ(nowhere.from(), 0) << nowhere.msg();
  EXPECT_NEAR(nowhere.run().cmo_from_amt, 50, 1e-9) << "the smaller of the amount and V1";
  EXPECT_EQ(nowhere.src().src_nowhere, 1);

  FromDeal cash("FROM: SUBACCOUNT(V1, CASH_ACCOUNT 25)");
  ASSERT_EQ(cash.parsed, 0) << cash.msg();
  cash.set_var(1, 150);
  ASSERT_EQ(cash.from(), 0) << cash.msg();
  EXPECT_NEAR(cash.run().cmo_from_amt, 150, 1e-9) << "25% of 800 is 200, V1 caps it at 150";
  EXPECT_NEAR(cash.src().src_cash_account, 150, 1e-9);

  FromDeal bv("FROM: SUBACCOUNT(BOND_VALUE V1)");
  ASSERT_EQ(bv.parsed, 0) << bv.msg();
  bv.set_var(1, 1500);
  ASSERT_EQ(bv.from(), 0) << bv.msg();
  EXPECT_NEAR(bv.src().src_bv, 1000, 1e-9) << "capped at the bond value";
  EXPECT_EQ(bv.src().src_bv_subacct, 1);
}

TEST(FromSources, NowhereBlocksAndAccrualOf) {
  FromDeal nowhere("FROM: NOWHERE(1000)");
  ASSERT_EQ(nowhere.parsed, 0) << nowhere.msg();
  ASSERT_EQ(nowhere.from(), 0) << nowhere.msg();
  EXPECT_NEAR(nowhere.run().cmo_from_amt, 1000, 1e-9) << "not scaled by 0.01";
  EXPECT_NEAR(nowhere.src().src_nowhere_amt, 1000, 1e-9);
  EXPECT_EQ(nowhere.src().src_nowhere, 1);

  struct Case {
    const char *from;
    double expect;
    const char *reason;
  } cases[] = {
      {"FROM: BLOCK(50 \"A\")", 80, "half of the balances 100 and 60"},
      {"FROM: BLOCK(INTEREST, 50 \"A\")", 7.5, "half of the interest paid 10 and 5"},
      {"FROM: BLOCK(PRINCIPAL, 100 \"B\")", 30, "the principal paid to block 3"},
      {"FROM: ACCRUAL(100, OF \"A\")", 25, "the accruals 10 and 15 of A's blocks"},
      {"FROM: ACCRUAL(50, OF \"A\")", 12.5, "half of them"},
  };
  for (const Case &c : cases) {
    FromDeal d(c.from);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    d.blk(1)->blk_curbal = 100;
    d.blk(2)->blk_curbal = 60;
    d.blk(1)->blk_int_paid = 10;
    d.blk(2)->blk_int_paid = 5;
    d.blk(3)->blk_prin_paid = 30;
    d.blk(1)->blk_accrual = 10;
    d.blk(2)->blk_accrual = 15;
    ASSERT_EQ(d.from(), 0) << c.reason << ": " << d.msg();
    EXPECT_NEAR(d.run().cmo_from_amt, c.expect, 1e-9) << c.reason;
  }
}

// The accrual list is capped by what is asked: 20 of 25, all 25 of 30.
TEST(FromSources, AccrualOfIsCappedByTheAmountAsked) {
  FromDeal d("FROM: ACCRUAL(100, OF \"A\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.blk(1)->blk_accrual = 10;
  d.blk(2)->blk_accrual = 15;
  const prap *pct = d.block(0)->pb_from->pr_segs[0];
  EXPECT_NEAR(cmo_rd_accrual_of(&d.deal, pct, 20), 20, 1e-9);
  EXPECT_NEAR(cmo_rd_accrual_of(&d.deal, pct, 30), 25, 1e-9);
  EXPECT_NEAR(d.src().src_of_accrual, 25, 1e-9);
  EXPECT_EQ(d.src().src_of_blocks, pct->pra_next->pra_next);
  EXPECT_NEAR(cmo_rd_accrual_of(&d.deal, pct->pra_next->pra_next->pra_next, 7), 7, 1e-9)
      << "nothing after the argument: the amount asked";
}

TEST(FromSources, ErrorsNameTheirLine) {
  struct Case {
    const char *from;
    const char *message;
  } cases[] = {
      {"FROM: CREDIT_ENHANCEMENT(2)", "Bad credit_enhancement # (2)"},
      {"FROM: SUBACCOUNT(BOND_VALUE 5)", "FROM: SUBACCOUNT not V0..V9, TESTDEAL.CDI line# 2"},
  };
  for (const Case &c : cases) {
    FromDeal d(c.from);
    ASSERT_EQ(d.parsed, 0) << c.from << ": " << d.msg();
    EXPECT_NE(d.from(), 0) << c.from;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.from << ": " << d.msg();
  }
}

// With the errors taken by a trap the step comes back with what it had.
TEST(FromSources, TakenErrorsLeaveAUsableTotal) {
  FromDeal d("FROM: CREDIT_ENHANCEMENT(2)\nFROM: BOND_VALUE(10)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  TakingTrap trap(&d.deal);
  EXPECT_EQ(d.from(), 0);
  EXPECT_TRUE(trap.took("Bad credit_enhancement # (2)"));
  EXPECT_NEAR(d.run().cmo_from_amt, 100, 1e-9) << "the bad clause gives nothing";
}

} // namespace
