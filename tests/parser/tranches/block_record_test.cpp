// The BLOCK record of deal files read through the dispatcher: numbering and markers, factors
// and the deal's all-factors-one mark, the pay and reset frequencies against the deal clock,
// the pay lag of a delay, the earliest block pay date, the start-payment line and the coupon
// type.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/tranches/block_record.h"
#include "parser/tranches/tranche_fixture.h"

using ::testing::HasSubstr;

namespace {

TEST(BlockRecord, FixedBlocksTakeTheirLinesInOrder) {
  TrancheDeal d;
  const std::string text = old_block("1 COLLECTION NONFUNGIBLE", 5.5, 1000000, 0.98, "C", "M", 24) +
                           old_block("2", 6, 500000, 1.0, "COUPON", "Q", 0, 20240225, "M Q");
  ASSERT_EQ(d.dispatch(text), 0) << d.msg();
  ASSERT_EQ(d.deal.items.cmo_nblocks, 2);
  blkp b1 = d.nth(1), b2 = d.nth(2);
  ASSERT_TRUE(b1 && b2);
  EXPECT_EQ(b1->blk_origcpn, 5.5);
  EXPECT_EQ(b1->blk_origbal, 1000000.0);
  EXPECT_EQ(b1->blk_factor, 0.98);
  EXPECT_EQ(b1->blk_upd_factor, 0.98);
  EXPECT_EQ(b1->blk_cdi_factor, 1.0);
  EXPECT_EQ(b1->blk_collection, 1);
  EXPECT_EQ(b1->blk_fungible, 0);
  EXPECT_EQ(b1->blk_nonfungible, 1);
  EXPECT_EQ(b1->blk_float, 0);
  EXPECT_EQ(b1->blk_delay, 24);
  EXPECT_EQ(b1->blk_dated_date, 20240101);
  EXPECT_EQ(b1->blk_base_stage.stage_nextpay, 20240125);
  EXPECT_EQ(b1->blk_index_lag, CMO_NO_INDEX_LAG);
  EXPECT_EQ(b1->blk_index, CMO_INDEX_NONE);
  EXPECT_EQ(b1->blk_first_coupon, -1e20);
  EXPECT_STREQ(b1->blk_base_stage.stage_index_subname, "NONAME");
  EXPECT_EQ(b1->blk_base_stage.stage_ceiling.value, 9999.0) << "no ceiling, not a ceiling of 0";
  EXPECT_EQ(d.deal.blocks.cmo_all_factors_one, 0) << "0.98 clears the mark";
  EXPECT_EQ(d.deal.blocks.cmo_factor_blockno, 1);
  EXPECT_EQ(b2->blk_base_stage.stage_freq, 3);
  EXPECT_EQ(b2->blk_cur_freq, 3);
  EXPECT_EQ(b2->blk_reset_freq, 3) << "the second word of line 7";
  EXPECT_EQ(b1->blk_reset_freq, 0) << "no second word";
  EXPECT_EQ(d.deal.clock.clock_payrule_freq, 1) << "a quarterly block leaves a monthly clock";
  EXPECT_EQ(d.deal.clock.has_nonmonthly_blocks, 1);
  EXPECT_EQ(d.deal.blocks.cmo_first_block_paydate, 20240125) << "the earlier of the two";
  EXPECT_EQ(d.deal.blocks.cmo_first_idx_need_date, 20231225) << "one month back by default";
}

// Factors: (line 3 balance, line 4 factor) -> the three factor fields and the deal's mark.
TEST(BlockRecord, FactorsAndTheAllFactorsOneMark) {
  struct Case {
    double balance, factor;
    double expect_factor, expect_cdi;
    int all_one;
    const char *reason;
  } cases[] = {
      {0, 0.5, 0.0, 0.0, 1, "a zero balance gives 0.0 whatever the factor line says"},
      {1000, 1.0, 1.0, 1.0, 1, "factor 1 changes nothing"},
      {1000, 0.98, 0.98, 1.0, 0, "a factor below 1 clears the mark"},
      {0.0004, 0.98, 0.0, 0.0, 0, "below 0.0005 the factors are 0, which clears the mark"},
  };
  for (const Case &c : cases) {
    TrancheDeal d;
    ASSERT_EQ(d.dispatch(old_block("1", 5, c.balance, c.factor, "C", "M", 0)), 0) << d.msg();
    blkp b = d.nth(1);
    ASSERT_TRUE(b) << c.reason;
    EXPECT_EQ(b->blk_factor, c.expect_factor) << c.reason;
    EXPECT_EQ(b->blk_upd_factor, c.expect_factor) << c.reason;
    EXPECT_EQ(b->blk_cdi_factor, c.expect_cdi) << c.reason;
    EXPECT_EQ(d.deal.blocks.cmo_all_factors_one, c.all_one) << c.reason;
  }
}

// Pay lag: the months per period plus the months between the next pay date and that date moved
// back by the delay on the 30/360 calendar (20240125 - 24 days is 20240101, the same month;
// - 45 days is 20231210, one month before).
TEST(BlockRecord, PayLagMonthsOfTheDelay) {
  struct Case {
    const char *freq;
    int delay;
    int32_t lag;
  } cases[] = {{"M", 0, 1}, {"M", 24, 1}, {"M", 45, 2}, {"Q", 0, 3}, {"Q", 45, 4},
               // 10000 days back from 20240125 on 30/360 is 19960415: 333 months, plus 12. The
               // deal's largest lag holds it whole (a byte would wrap it to 89).
               {"A", 10000, 345}};
  for (const Case &c : cases) {
    TrancheDeal d;
    ASSERT_EQ(d.dispatch(old_block("1", 5, 100, 1, "C", c.freq, c.delay)), 0) << d.msg();
    EXPECT_EQ(d.nth(1)->blk_pay_lag_months, c.lag) << c.freq << " delay " << c.delay;
    EXPECT_EQ(d.deal.blocks.cmo_max_pay_lag_months, c.lag);
  }
}

TEST(BlockRecord, AMonthlyBlockLowersAQuarterlyClock) {
  TrancheDeal d;
  d.deal.clock.clock_payrule_freq = 3;
  ASSERT_EQ(d.dispatch(old_block("1", 5, 100, 1, "C", "M", 0)), 0) << d.msg();
  EXPECT_EQ(d.deal.clock.clock_payrule_freq, 1);
  EXPECT_EQ(d.deal.clock.has_nonmonthly_blocks, 0);
}

// An earliest block pay date of 0 is unset: the first block sets it (a plain "is later than"
// test would never move it from 0), a later block does not move it back.
TEST(BlockRecord, TheEarliestBlockPayDateStartsUnset) {
  TrancheDeal d;
  const std::string text = old_block("1", 5, 100, 1, "C", "M", 0, 20240225) +
                           old_block("2", 5, 100, 1, "C", "M", 0, 20240325) +
                           old_block("3", 5, 100, 1, "C", "M", 0, 20240125);
  ASSERT_EQ(d.dispatch(text), 0) << d.msg();
  EXPECT_EQ(d.deal.blocks.cmo_first_block_paydate, 20240125);
}

TEST(BlockRecord, TheStartPaymentLineIsReadAndSkipped) {
  TrancheDeal d;
  std::string first = old_block("1", 5, 100, 1, "C", "M", 0);
  first.replace(first.rfind("!\n"), 2, "100 200\n");
  ASSERT_EQ(d.dispatch(first + old_block("2", 6, 100, 1, "C", "M", 0)), 0) << d.msg();
  EXPECT_EQ(d.deal.items.cmo_nblocks, 2) << "the record after the two numbers is read next";
  EXPECT_EQ(d.nth(2)->blk_origcpn, 6.0);
}

TEST(BlockRecord, FaultsOfTheRecord) {
  struct Case {
    std::string text;
    const char *message;
  } cases[] = {
      {old_block("1", 5, 100, 1, "C", "M", 0) + old_block("3", 5, 100, 1, "C", "M", 0),
       "Block # is out of sequence"},
      {old_block("2", 5, 100, 1, "C", "M", 0), "Block # is out of sequence"},
      {old_block("1", 5, 100, 1, "X", "M", 0), "Not a valid keyword"},
      {old_block("1", 5, 100, 1, "C", "WEEKLY", 0), "Not a valid keyword"},
      {"BLOCK 1\n5\n", "No number entered"},
  };
  for (const Case &c : cases) {
    TrancheDeal d;
    EXPECT_NE(d.dispatch(c.text), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

} // namespace

namespace {

// The BLOCK record of the deal-language document's example.
TEST(BlockRecord, TheDocumentedExample) {
  TrancheDeal d;
  const char *text =
      "BLOCK 1 COLLECTION\n5.5\n1000000\n0.98\nF\n1.5 * LIBOR_1MO + 0.25\n12 4\nM\nM Q\n"
      "0\n24\n20240101\n20240125\n20240125\n!\n";
  ASSERT_EQ(d.dispatch(text), 0) << d.msg();
  blkp b = d.nth(1);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->blk_float, 1);
  EXPECT_EQ(b->blk_base_stage.stage_multiplier, 1.5);
  EXPECT_DOUBLE_EQ(b->blk_base_stage.stage_margin.value, 0.25);
  ASSERT_EQ(b->blk_n_capflr, 1);
  EXPECT_EQ(b->blk_capflr[0].capflr_floor, 4.0);
  EXPECT_EQ(b->blk_capflr[0].capflr_cap, 12.0);
  EXPECT_EQ(b->blk_reset_freq, 3);
  EXPECT_EQ(b->blk_delay, 24);
  EXPECT_EQ(b->blk_pay_lag_months, 1);
}

} // namespace
