// The balance, notional and flag keywords of the block keyword parser: notional kinds and their
// targets, the credit-support bits at completion, the factor, start-balance and surplus
// keywords, the flags, the notional balance of TRANCHE and BLOCK notionals, and every refusal
// with its message (USE on a block without a tranche among them).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "clock/tranche_balances.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_key_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// The notional words and the marks they leave once the block is complete.
TEST(BlockBalanceKeywords, NotionalKindsAndCreditSupportBits) {
  struct Case {
    const char *text;
    int notional, cpnbal_notional;
    double frac;
    int flags, deal_notional;
    const char *why;
  } cases[] = {
      {"NOTIONAL", 1, 0, 1.0, 1, 1, "plain NOTIONAL: DEAL, bit 0 at completion"},
      {"NOTIONAL WITH DEAL FRAC 0.25", 1, 0, 0.25, 1, 1, "a fraction"},
      {"NOTIONAL WITH NO", 0, 0, 1.0, 0, 0, "NO is not notional"},
      {"NOTIONAL WITH RULES", 4, 0, 1.0, 1, 0, "RULES"},
      {"NOTIONAL WITH GROUP 5", 12, 0, 1.0, 1, 0, "GROUP g is kind 7 + g"},
      {"NOTIONAL WITH GROUP 5 NOTIONAL_BAL", 12, 0, 1.0, 1, 0, "NOTIONAL_BAL is skipped"},
      {"NOTIONAL COUPON_BAL DEAL", 0, 1, 1.0, 0, 1, "COUPON_BAL reads a kind without WITH"},
      {"NOTIONAL INCLUDE_IN_CREDSUPP", 1, 0, 1.0, 0, 1, "INCLUDE after NOTIONAL"},
      {"INCLUDE_IN_CREDSUPP NOTIONAL", 1, 0, 1.0, 0, 1, "INCLUDE before NOTIONAL"},
      {"EXCLUDE_FROM_CREDSUPP", 0, 0, 1.0, 3, 0, "both bits"},
      {"NO_SUPPORT_BALANCE INCLUDE_IN_CREDSUPP", 0, 0, 1.0, 0, 0, "INCLUDE clears them"},
      {"INCLUDE_IN_CREDSUPP OUTSIDE_OF_DEAL", 0, 0, 1.0, 0, 0, "whatever the order"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    KeyDeal d;
    ASSERT_EQ(d.keys(c.text), 0) << d.msg();
    EXPECT_EQ(d.b->blk_notional, c.notional);
    EXPECT_EQ(d.b->blk_cpnbal_notional, c.cpnbal_notional);
    EXPECT_DOUBLE_EQ(d.b->blk_notional_frac, c.frac);
    EXPECT_EQ(d.b->blk_flags & 3, c.flags);
    EXPECT_EQ(d.deal.blocks.cmo_has_deal_notional, c.deal_notional);
  }
}

TEST(BlockBalanceKeywords, BalanceAndFlagKeywords) {
  KeyDeal d;
  d.deal.blocks.cmo_resurrect_by_rpl = 0;
  ASSERT_EQ(d.keys("FACTOR 0.5 INTBAL_DELAY -1 GROUP 3 SURPLUS AT_DEAL_PAYDOWN SURPLUS "
                   "COLLECTION FUNGIBLE NONFUNGIBLE WAC_IO NO_SUPPORT_COUPON NO_BUILD_TRANCHE "
                   "NO_CLEANUP OUTSIDE_OF_DEAL MAY_RESURRECT_BY_RPL "
                   "ACCRUE_ON_NONPAY_BALRED PAY_INT_ON_NONPAY_BALRED CDU_STARTBAL OVERRIDE (100)"),
            0)
      << d.msg();
  blkp b = d.b;
  for (double f : {b->blk_factor, b->blk_factor_kw, b->blk_upd_factor, b->blk_cdi_factor})
    EXPECT_DOUBLE_EQ(f, 0.5) << "all four factors while the deal file is read";
  EXPECT_EQ(b->blk_intbal_delay, -1);
  EXPECT_EQ(b->blk_groupno, 3);
  EXPECT_EQ(d.deal.blocks.cmo_surplus_blkno, 1) << "SURPLUS twice on one block";
  EXPECT_EQ(d.deal.blocks.cmo_surplus_at_deal_paydown, 1);
  EXPECT_EQ(b->blk_collection + b->blk_fungible + b->blk_nonfungible, 3);
  EXPECT_EQ(b->blk_wac_io + b->blk_no_support_cpn + b->blk_no_build_tranche + b->blk_no_cleanup,
            4);
  EXPECT_EQ(b->blk_outside_of_deal, 1);
  EXPECT_EQ(b->blk_declared, 0) << "OUTSIDE_OF_DEAL";
  EXPECT_EQ(b->blk_flags & 3, 3);
  EXPECT_EQ(b->blk_may_resurrect, 1);
  EXPECT_EQ(d.deal.blocks.cmo_resurrect_by_rpl, 2);
  EXPECT_EQ(b->blk_nonpay_balred, 2) << "below MODERATE the later keyword wins";
  EXPECT_NE(b->blk_cdu_startbal_expr, nullptr);
  EXPECT_EQ(b->blk_cdu_startbal_override, 1);
  EXPECT_EQ(d.deal.blocks.cmo_has_cdu_startbal, 1);
}

// Outside the deal file a factor leaves the deal file's factor alone; RPL_METHOD's 1 stays.
TEST(BlockBalanceKeywords, FactorOfAnUpdateFileAndTheRplMethod) {
  KeyDeal d;
  d.deal.blocks.cmo_resurrect_by_rpl = 1;
  d.load("FACTOR 0.5 MAY_RESURRECT_BY_RPL\n");
  d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  ASSERT_EQ(d.land([&] {
    cm_drive_next_record(&d.deal);
    cmo_pars_blk_keys(&d.deal, d.b, nullptr, d.t, BLK_KEYS_TO_END);
  }),
            0)
      << d.msg();
  EXPECT_DOUBLE_EQ(d.b->blk_factor, 0.5);
  EXPECT_DOUBLE_EQ(d.b->blk_cdi_factor, 1.0);
  EXPECT_EQ(d.deal.blocks.cmo_resurrect_by_rpl, 1);
}

// A deal of three tranches, each with one block: A1 (block 1, the notional block), A2 and A3.
struct NotionalDeal : KeyDeal {
  blkp b2, b3;
  NotionalDeal() {
    // The model's tranche maker points the deal at the model's own (here no) blocks.
    blkp head = deal.items.cmo_blkp_list;
    trp a2 = add_tranche(2, "A2", 0);
    trp a3 = add_tranche(3, "A3", 0);
    deal.items.cmo_blkp_list = head;
    b2 = add_tranche_block(a2, 2);
    b3 = add_tranche_block(a3, 3);
    deal.items.cmo_nblocks = 3;
    b->blk_origbal = 50;
    b2->blk_curbal = 80;
    b2->blk_origbal = 100;
    b3->blk_curbal = 30;
    b3->blk_origbal = 100;
  }
};

TEST(BlockBalanceKeywords, NotionalTargetsAndTheirBalance) {
  struct Case {
    const char *text;
    int32_t group;
    std::vector<int32_t> list;
    double with_bal, coupon_bal;
    const char *why;
  } cases[] = {
      {"NOTIONAL WITH BLOCK A2", 2, {}, 50 * 80 / 100.0, 80, "one block: prorated to 50"},
      {"NOTIONAL WITH TRANCHE A3", 3, {}, 50 * 30 / 100.0, 30, "one tranche"},
      {"NOTIONAL WITH TRANCHE A2 + A3", -1, {2, 3, -1}, 50 * 110 / 200.0, 110,
       "a list: sums prorated"},
      {"NOTIONAL WITH BLOCK A1 , A2 & A3", -1, {1, 2, 3, -1}, 50 * 110 / 250.0, 110,
       "itself in a list, with the other separators"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    NotionalDeal d;
    ASSERT_EQ(d.keys(c.text), 0) << d.msg();
    EXPECT_EQ(d.b->blk_notional_group, c.group);
    std::vector<int32_t> list;
    for (const int32_t *p = d.b->blk_notional_list; p; ++p) {
      list.push_back(*p);
      if (*p < 0) break;
    }
    EXPECT_EQ(list, c.list);
    cmo_calc_bals(&d.deal, 10, 1, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.b, 1, 1, 0, -1), c.with_bal);
    EXPECT_DOUBLE_EQ(d.b->blk_accr_bal, c.with_bal);
    EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.b, 0, 1, 0, d.b->blk_notional), c.coupon_bal)
        << "the coupon balance takes the plain balances";
  }
}

// The example of the deal-language document's section on these keywords, with its notional
// balance: 50 x (80 + 30) / (100 + 100).
TEST(BlockBalanceKeywords, DocumentExample) {
  NotionalDeal d;
  ASSERT_EQ(d.keys("FACTOR 0.5 INTBAL_DELAY -1 GROUP 3 SURPLUS AT_DEAL_PAYDOWN NOTIONAL WITH "
                   "TRANCHE A2 + A3 FRAC 0.5 INCLUDE_IN_CREDSUPP"),
            0)
      << d.msg();
  EXPECT_EQ(d.b->blk_notional, 2);
  EXPECT_EQ(d.b->blk_notional_group, -1);
  EXPECT_DOUBLE_EQ(d.b->blk_notional_frac, 0.5);
  EXPECT_EQ(d.b->blk_flags & 3, 0);
  EXPECT_DOUBLE_EQ(d.b->blk_factor, 0.5);
  cmo_calc_bals(&d.deal, 10, 1, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.b, 1, 1, 0, -1), 27.5);
}

TEST(BlockBalanceKeywords, NotionalSchedules) {
  KeyDeal d;
  schedp s = d.add_sched(1, "S1", 0);
  ASSERT_EQ(d.keys("NOTIONAL WITH SCHEDULE BEGIN 1 BALANCE_LIMIT END (40)"), 0) << d.msg();
  EXPECT_EQ(d.b->blk_notional, 6);
  EXPECT_EQ(d.b->blk_notional_sched, 1);
  EXPECT_EQ(d.b->blk_notional_sched_begin, 1);
  EXPECT_EQ(s->s_kind, 9150) << "the schedule is recorded as a balance schedule";
  EXPECT_NE(d.b->blk_notional_end, nullptr);
  EXPECT_EQ(d.b->blk_notional_begin, nullptr);
}

// Records that fail, each with its message, at the error-check level given.
TEST(BlockBalanceKeywords, Refusals) {
  struct Case {
    int32_t level;
    const char *text;
    const char *message;
  } cases[] = {
      {0, "INTBAL_DELAY 2", "INTBALDELAY > 1  is not implemented "},
      {0, "NOTIONAL WITH DEAL BALANCE_LIMIT (5)",
       "BALANCE_LIMIT allowed only with NOTIONAL with SCHEDULE"},
      {0, "SUPPLEMENTAL", "SUPPLEMENTAL block must be notional"},
      {0, "NOTIONAL WITH NO SUPPLEMENTAL", "SUPPLEMENTAL block must be notional"},
      {0, "NOTIONAL WITH ANY", "Not a valid keyword"},
      {0, "NOTIONAL WITH BLOCK A1",
       "For deal TESTDEAL tranche/block A1 is not allowed to be NOTIONAL WITH itself"},
      {0, "NOTIONAL WITH GROUP 250", "Error: Max notional group number is 91"},
      {0, "NOTIONAL WITH SCHEDULE 2", "Referenced schedule \"2\" is not declared yet "},
      {0, "NOTIONAL WITH SCHEDULE 1", "Schedule # SCH\"P1\" used in different rule contexts."},
      {12, "NOTIONAL WITH GROUP 92", "Error: Max notional group number is 91"},
      {10, "ACCRUE_ON_NONPAY_BALRED PAY_INT_ON_NONPAY_BALRED",
       "ACCRUE_ON_NONPAY_BALRED and PAY_INT_ON_NONPAY_BALRED can't be used on same block"},
      {1, "NOTIONAL COUPON_BAL DEAL INTBAL_DELAY 1",
       "tranche/block A1 INTBALDELAY block can't be NOTIONAL COUPON_BAL"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    KeyDeal d(c.level);
    d.add_sched(1, "P1", 9152);
    EXPECT_NE(d.keys(c.text), 0);
    EXPECT_THAT(d.msg(), HasSubstr(c.message));
  }
}

// A list holds 99 names at most: the 100th is refused; when a trap takes the error the block
// keeps no half-read list.
TEST(BlockBalanceKeywords, NotionalListOfAHundredNames) {
  std::string text = "NOTIONAL WITH BLOCK A2";
  for (int i = 1; i < 100; ++i) text += " + A2";
  const std::string ninety_nine = text.substr(0, text.size() - 5);
  {
    NotionalDeal d;
    ASSERT_EQ(d.keys(ninety_nine), 0) << d.msg();
    EXPECT_EQ(d.b->blk_notional_list[98], 2);
    EXPECT_EQ(d.b->blk_notional_list[99], -1);
  }
  NotionalDeal d;
  EXPECT_NE(d.keys(text), 0);
  EXPECT_THAT(d.msg(), HasSubstr("For deal TESTDEAL tranche/block A1 NOTIONAL WITH list has "
                                 "more than 99 names"));
  NotionalDeal e;
  TakingTrap trap(&e.deal);
  e.keys(text);
  EXPECT_TRUE(trap.took("NOTIONAL WITH list has more than 99 names"));
  EXPECT_EQ(e.b->blk_notional_list, nullptr);
}

TEST(BlockBalanceKeywords, SecondSurplusBlock) {
  KeyDeal d;
  d.deal.blocks.cmo_surplus_blkno = 2;
  EXPECT_NE(d.keys("SURPLUS_EXPECTED"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Multiple surplus blocks not allowed"));
}

// Below their levels the graded reports pass and the values stand.
TEST(BlockBalanceKeywords, GradedChecksBelowTheirLevels) {
  KeyDeal d;
  ASSERT_EQ(d.keys("NOTIONAL WITH GROUP 92"), 0) << d.msg();
  EXPECT_EQ(d.b->blk_notional, 99);
  KeyDeal e;
  ASSERT_EQ(e.keys("NOTIONAL COUPON_BAL DEAL INTBAL_DELAY 1"), 0) << e.msg();
  EXPECT_EQ(e.b->blk_intbal_delay, 1);
}

// A notional group whose kind would not fit the block's byte is refused even when an error trap
// takes the error: the block is left not notional rather than wrapped into another kind.
TEST(BlockBalanceKeywords, TakenNotionalGroupLimit) {
  KeyDeal d;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.keys("NOTIONAL WITH GROUP 250"), 0) << d.msg();
  EXPECT_TRUE(trap.took("Error: Max notional group number is 91"));
  EXPECT_EQ(d.b->blk_notional, 0);
}

// USE reads into the tranche's link of the block; a block declared without a tranche has no
// link, and USE is refused there, also when a trap takes the error.
TEST(BlockBalanceKeywords, UseNeedsTheBlocksTranche) {
  KeyDeal d;
  ASSERT_EQ(d.keys("USE PCT 60 40"), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.t->t_blocks->prin_share, 0.6);
  EXPECT_DOUBLE_EQ(d.t->t_blocks->int_share, 0.4);
  for (bool taken : {false, true}) {
    KeyDeal e;
    std::optional<TakingTrap> trap;
    if (taken) trap.emplace(&e.deal);
    e.load("USE PCT 60 40\n");
    const int value = e.land([&] {
      cm_drive_next_record(&e.deal);
      cmo_pars_blk_keys(&e.deal, e.b, nullptr, nullptr, BLK_KEYS_TO_END);
    });
    const std::string message = "For deal TESTDEAL block A1: USE needs the tranche that links the block";
    if (taken) {
      EXPECT_TRUE(trap->took(message));
      EXPECT_DOUBLE_EQ(e.t->t_blocks->prin_share, 1.0) << "the link is left alone";
    } else {
      EXPECT_NE(value, 0);
      EXPECT_THAT(e.msg(), HasSubstr(message));
    }
  }
}

// Kinds whose balance is not computed yet say so.
TEST(BlockBalanceKeywords, NotionalBalanceOfOtherKinds) {
  KeyDeal d;
  d.b->blk_curbal = 7;
  EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.b, 1, 1, 0, 0), 7) << "NO: the block's balance";
  EXPECT_NE(d.land([&] { cm_notional_blkbal2(&d.deal, d.b, 1, 1, 0, 5); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Notional balance of kind 5 is not supported yet"));
}

} // namespace
