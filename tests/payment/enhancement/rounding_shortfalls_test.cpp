// Rounding remainders after the payment rules: interest shortfalls and writedowns of the period
// whose total is below the WATERFALL_CASH_ROUNDING tolerance are taken off the blocks as paid,
// and a block whose roundings a reserve fund covers is paid its principal by credit rounded to
// the fund's unit, the payout moving from the block's balance to its funding block's.
#include "payment/enhancement/rounding_shortfalls.h"

#include <gtest/gtest.h>

#include "deal/items/tolerances.h"
#include "payment/enhancement/credit_fixture.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kTol = 1e-9;

struct Block {
  double intshort, writedown; // of the period
};

// Block 1 and 2 with their period shortfalls and writedowns, 500 of interest paid, 40 of
// interest shortfall and 70 of writedowns carried, under a tolerance of 1.00.
void set_up(CreditDeal &d, const Block (&blocks)[2]) {
  d.deal.tol.cmo_tolerance_defaults[CMO_TOL_WATERFALL_CASH_ROUNDING] = 1.0;
  for (int32_t i = 0; i < 2; ++i) {
    blkp b = d.blk(i + 1);
    b->blk_cur_shortfall[CMO_SHORTFALL_INTEREST] = blocks[i].intshort;
    b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 40.0 + blocks[i].intshort;
    b->blk_int_paid = 500.0;
    b->blk_wd_period = blocks[i].writedown;
    b->blk_writedown = 70.0 + blocks[i].writedown;
    cm_block_wd(&d.deal, b).wd_accum2 = 70.0 + blocks[i].writedown;
  }
}

TEST(RoundingShortfalls, BelowTheToleranceTheyCountAsPaid) {
  struct Case {
    const char *what;
    Block blocks[2];
    bool corrected;
  };
  const Case cases[] = {
      {"total equal to the tolerance", {{0.60, 0.0}, {0.0, 0.40}}, false},
      {"a cent below it", {{0.59, 0.0}, {0.0, 0.40}}, true},
      {"shortfall and writedown on one block", {{0.30, 0.50}, {0.0, 0.0}}, true},
      {"negative amounts do not count", {{-5.0, 0.99}, {0.0, -3.0}}, true},
      {"above the tolerance", {{0.80, 0.30}, {0.0, 0.0}}, false},
      {"nothing to correct", {{0.0, 0.0}, {-0.2, 0.0}}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CreditDeal d;
    set_up(d, c.blocks);
    cm_possible_rounding_shortfalls(&d.deal);
    for (int32_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i + 1);
      const blkp b = d.blk(i + 1);
      const double s = c.blocks[i].intshort, w = c.blocks[i].writedown;
      const double s_off = c.corrected && s > 0.0 ? s : 0.0, w_off = c.corrected && w > 0.0 ? w : 0.0;
      EXPECT_NEAR(b->blk_cur_shortfall[CMO_SHORTFALL_INTEREST], s - s_off, kTol);
      EXPECT_NEAR(b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST], 40.0 + s - s_off, kTol);
      EXPECT_NEAR(b->blk_int_paid, 500.0 + s_off, kTol);
      EXPECT_NEAR(b->blk_wd_period, w - w_off, kTol);
      EXPECT_NEAR(b->blk_writedown, 70.0 + w - w_off, kTol);
      EXPECT_NEAR(cm_block_wd(&d.deal, b).wd_accum2, 70.0 + w - w_off, kTol);
      EXPECT_NEAR(cm_block_wd(&d.deal, b).credit_prin, w_off, kTol);
    }
  }
}

// Block 1's principal by credit of 1,234.56 rounded to 100s through a reserve fund: topped up
// by 65.44 when the fund holds 1,000, rounded down by 34.56 when it holds 50. The block's balance
// drops by the payout; a funding block takes it, the enhancement without one (9890) does not.
TEST(RoundingShortfalls, PayoutOfRoundingsMovesBalanceToTheFundingBlock) {
  struct Case {
    int16_t source;
    double fund, paid;
  };
  const Case cases[] = {{2, 1000.0, 65.44}, {2, 50.0, -34.56}, {CMO_CRED_COLLAT, 1000.0, 65.44}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source);
    SCOPED_TRACE(c.fund);
    CreditDeal d;
    credp rf = d.rounding_fund(c.fund);
    ASSERT_NE(rf, nullptr);
    d.blk(1)->blk_rounding_source = c.source;
    cm_block_wd(&d.deal, d.blk(1)).credit_prin = 1234.56;
    cm_payout_roundings(&d.deal);
    EXPECT_NEAR(d.blk(1)->blk_curbal, 600000.0 - c.paid, kTol);
    EXPECT_NEAR(d.blk(2)->blk_curbal, c.source == 2 ? 300000.0 + c.paid : 300000.0, kTol);
    EXPECT_NEAR(cm_block_wd(&d.deal, d.blk(1)).credit_prin, 1234.56 + c.paid, kTol);
    EXPECT_NEAR(d.balance(rf), c.fund - c.paid, kTol);
  }
}

// A funding block's balance that the payout would take below 0 stays at 0; a block without a
// rounding cover is left alone.
TEST(RoundingShortfalls, FundingBlockNeverGoesNegative) {
  CreditDeal d;
  ASSERT_NE(d.rounding_fund(50.0), nullptr);
  d.blk(1)->blk_rounding_source = 2;
  d.blk(2)->blk_curbal = 10.0;
  cm_block_wd(&d.deal, d.blk(1)).credit_prin = 1234.56;
  cm_block_wd(&d.deal, d.blk(2)).credit_prin = 999.99;
  cm_payout_roundings(&d.deal);
  EXPECT_NEAR(d.blk(1)->blk_curbal, 600034.56, kTol);
  EXPECT_EQ(d.blk(2)->blk_curbal, 0.0);
  EXPECT_NEAR(cm_block_wd(&d.deal, d.blk(2)).credit_prin, 999.99, kTol);
}

} // namespace
