// Taking payments out of the FROM sources: each source gives at most what it has, the period's
// bond value, accrual, spread and cash go down by what was taken, the rule's total by the same
// amount (paid + left = available), PAYOUT_PCT scales every deduction, NOWHERE pays first.
#include "payment/rules/source_deduction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "parser/rules/rules_fixture.h"
#include "payment/rules/from_sources.h"

namespace {

// A rule deal (tranche A: blocks 1 and 2, B: block 3) with a period of bond value 1000, accrual
// 200, spread 50 and cash 800, whose first rule's FROM step has run.
struct PayDeal : RuleDeal {
  // Construction only parses the rule and fills in the period, so a test checks parsed and then
  // calls from() before it deducts anything. The amounts are set after parsing and before from(),
  // because the FROM step sizes the sources from them.
  explicit PayDeal(const std::string &from) {
    parsed = rules(from + "\nPAY: SEQUENTIAL(\"A\")");
    deal.rec_file_kind = CMO_PARSED;
    run().cmo_bv = 1000;
    run().cmo_accrual = 200;
    run().cmo_spread = 50;
    run().cmo_deal_cash = 800;
    // Both sums matter to the expected values. The balances 100 and 60 make 160, so BLOCK(50 "A")
    // holds 80. The accruals 10 and 15 make 25, so a deduction from them is shared 40 to 60.
    blk(1)->blk_curbal = 100;
    blk(2)->blk_curbal = 60;
    blk(1)->blk_accrual = 10;
    blk(2)->blk_accrual = 15;
  }
  int parsed = 0;
  cmo_rule_run &run() { return deal.items.rules.run; }
  // Gives 0 when the FROM step ran to its end; anything else means an error stopped it and msg()
  // has the text.
  int from() {
    return land([&] { cmo_from(&deal, block(0)); });
  }
  // The amount taken for the block (0: none), or -1 when an error stopped the deduction.
  double deduct(int32_t blockno, double paid, int32_t kind) {
    double t = -1;
    const blkp b = blockno ? blk(blockno) : nullptr;
    // The result is written inside the lambda, so a call cut short by an error never sets it. The
    // explicit -1 keeps such a stop apart from a deduction that found nothing to take and answered
    // 0.
    if (land([&] { t = deduct_from_source(&deal, b, paid, paid, kind, 0); }) != 0) return -1;
    return t;
  }
};

// The case table fills these by position, so the order bond value, accrual, spread, cash must stay
// as it is.
struct Period {
  double bv, accrual, spread, cash;
};

TEST(SourceDeduction, EachSourceGivesWhatItHasAndThePeriodFollows) {
  struct Case {
    const char *from;
    // Because this runs after the FROM step, the sources keep the size they got from a bond value
    // of 1000. Lowering cmo_bv to 500 here is what lets 700 be taken and drives the bond value to
    // 500 - 700 = -200. The accrual then covers what it can: 300 leaves 100 and a bond value of 0,
    // while 100 leaves 0 and a bond value of -100.
    std::function<void(PayDeal &)> setup; // after the FROM step
    int32_t blockno;
    double paid;
    int32_t kind;
    double taken;
    // Cash falls only by money that comes out of the period. With NOWHERE(200) in front, a payment
    // of 500 lowers the cash by 300, from 800 to 500, and a BLOCK source leaves all four amounts
    // as they were.
    Period after;
    const char *reason;
  } cases[] = {
      {"FROM: BOND_VALUE(100)", nullptr, 1, 600, CMO_DEDUCT_PRINCIPAL, 600, {400, 200, 50, 200},
       "600 of the bond value, and of the cash"},
      {"FROM: BOND_VALUE(100)", [](PayDeal &d) { d.run().payout_pct_on = 1, d.run().payout_frac = 0.5; },
       1, 600, CMO_DEDUCT_PRINCIPAL, 300, {700, 200, 50, 500},
       "PAYOUT_PCT 50: half of the payment from half of the bond value"},
      {"FROM: BOND_VALUE(50)", nullptr, 1, 800, CMO_DEDUCT_PRINCIPAL, 500, {500, 200, 50, 300},
       "the source holds 500 of the bond value"},
      {"FROM: BOND_VALUE(100)", [](PayDeal &d) { d.run().cmo_bv = 500, d.run().cmo_accrual = 300; },
       1, 700, CMO_DEDUCT_PRINCIPAL, 700, {0, 100, 50, 100},
       "a bond value driven to -200 borrows from an accrual of 300"},
      {"FROM: BOND_VALUE(100)", [](PayDeal &d) { d.run().cmo_bv = 500, d.run().cmo_accrual = 100; },
       1, 700, CMO_DEDUCT_PRINCIPAL, 700, {-100, 0, 50, 100},
       "an accrual of 100 leaves the bond value at -100"},
      {"FROM: NOWHERE(200)\nFROM: BOND_VALUE(100)", nullptr, 1, 500, CMO_DEDUCT_PRINCIPAL, 500,
       {700, 200, 50, 500}, "200 from nowhere, 300 from the bond value"},
      {"FROM: NOWHERE(200)\nFROM: BOND_VALUE(100)", [](PayDeal &d) { d.run().nowhere_default = 1; },
       1, 500, CMO_DEDUCT_PRINCIPAL, 200, {1000, 200, 50, 800},
       "rules defaulting to NOWHERE pay from nowhere only"},
      {"FROM: ACCRUAL(100, OF \"A\")", nullptr, 3, 20, CMO_DEDUCT_INTEREST, 20, {1000, 180, 50, 780},
       "20 of the accruals of A's blocks"},
      {"FROM: SPREAD(100)", nullptr, 3, 30, CMO_DEDUCT_INTEREST, 30, {1000, 200, 20, 770},
       "30 of the spread"},
      {"FROM: CASH_ACCOUNT(50)", nullptr, 3, 500, CMO_DEDUCT_OTHER, 400, {1000, 200, 50, 400},
       "half of the deal's cash"},
      {"FROM: BLOCK(50 \"A\")", nullptr, 3, 90, CMO_DEDUCT_PRINCIPAL, 80, {1000, 200, 50, 800},
       "half of A's balances, 80"},
  };
  for (const Case &c : cases) {
    PayDeal d(c.from);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    ASSERT_EQ(d.from(), 0) << c.reason << ": " << d.msg();
    if (c.setup) c.setup(d);
    // Read after the setup and before the deduction, since the check of paid + left needs the
    // total as the deduction finds it.
    const double available = d.run().cmo_from_amt;
    EXPECT_NEAR(d.deduct(c.blockno, c.paid, c.kind), c.taken, 1e-9) << c.reason << ": " << d.msg();
    // The total falls by what was taken, not by what was asked: with PAYOUT_PCT 50 a payment of
    // 600 lowers it by 300.
    EXPECT_NEAR(d.run().cmo_from_amt + c.taken, available, 1e-9) << c.reason;
    EXPECT_NEAR(d.run().cmo_bv, c.after.bv, 1e-9) << c.reason;
    EXPECT_NEAR(d.run().cmo_accrual, c.after.accrual, 1e-9) << c.reason;
    EXPECT_NEAR(d.run().cmo_spread, c.after.spread, 1e-9) << c.reason;
    EXPECT_NEAR(d.run().cmo_deal_cash, c.after.cash, 1e-9) << c.reason;
  }
}

// Block 3 is paid out of the accruals of blocks 1 and 2, and each of them gives in proportion to
// its own accrual.
TEST(SourceDeduction, AccrualOfBlocksGiveTheirShares) {
  PayDeal d("FROM: ACCRUAL(100, OF \"A\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ASSERT_EQ(d.from(), 0) << d.msg();
  EXPECT_NEAR(d.deduct(3, 20, CMO_DEDUCT_INTEREST), 20, 1e-9);
  // Block 1 holds 10 of the 25, so it gives 20 x 10 / 25 = 8 and keeps 2; block 2 gives 12 and
  // keeps 3.
  EXPECT_NEAR(d.blk(1)->blk_accrual, 10 - 20 * 10.0 / 25, 1e-9);
  EXPECT_NEAR(d.blk(2)->blk_accrual, 15 - 20 * 15.0 / 25, 1e-9);
  // The source's own remainder has to match the blocks: 25 - 20 = 5, which is the 2 and 3 they
  // keep.
  EXPECT_NEAR(d.run().src.src_of_accrual, 5, 1e-9);
  // The receiving block records how much of its payment came from accrual.
  EXPECT_NEAR(d.blk(3)->blk_from_accrual, 20, 1e-9);
}

TEST(SourceDeduction, BlockSourceLowersTheBlocksInOrder) {
  PayDeal d("FROM: BLOCK(50 \"A\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  ASSERT_EQ(d.from(), 0) << d.msg();
  EXPECT_NEAR(d.deduct(3, 90, CMO_DEDUCT_PRINCIPAL), 80, 1e-9);
  // Block 1 covers the whole 80 from its 100. A proportional split would leave 50 and 30 instead
  // of 20 and 60, so these two values pin down the order.
  EXPECT_NEAR(d.blk(1)->blk_curbal, 20, 1e-9) << "the first block gives all it can";
  EXPECT_NEAR(d.blk(2)->blk_curbal, 60, 1e-9);
  EXPECT_NEAR(d.run().src.src_block_amt, 0, 1e-9);
}

TEST(SourceDeduction, CashBasisPaysFromTheCash) {
  PayDeal d("");
  // The flag has to be set before the FROM step. There is no FROM line here, and the step is run
  // without a rule block, so the 800 of cash becomes the total: 800 - 300 leaves 500 in both
  // amounts.
  d.deal.hdr.cash_basis = 1;
  ASSERT_EQ(d.land([&] { cmo_from(&d.deal, nullptr); }), 0) << d.msg();
  EXPECT_NEAR(d.deduct(1, 300, CMO_DEDUCT_PRINCIPAL), 300, 1e-9);
  EXPECT_NEAR(d.run().cmo_deal_cash, 500, 1e-9);
  EXPECT_NEAR(d.run().cmo_from_amt, 500, 1e-9);
}

TEST(SourceDeduction, NowhereWithoutALimitIsRefused) {
  for (const bool swap : {false, true}) {
    PayDeal d("FROM: NOWHERE(200)");
    ASSERT_EQ(d.from(), 0) << d.msg();
    // Set by hand after the FROM step, this huge total stands for a rule that nothing has limited.
    d.run().cmo_from_amt = 1e21;
    // The same refusal has two messages, and this flag selects which one is reported.
    d.run().nowhere_default = swap;
    EXPECT_EQ(d.deduct(1, 100, CMO_DEDUCT_PRINCIPAL), -1);
    EXPECT_NE(d.msg().find(swap ? "Swap deal needs explicit FROM or SUBJECT rules"
                                : "Payrule for EXCHANGE tranches need SUBJECT rules"),
              std::string::npos)
        << d.msg();
  }
}

} // namespace
