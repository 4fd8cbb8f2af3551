// Settlement information on a monthly clock paying on the 25th from 20240125, settling on
// 20240110: the accrual period of the 20240125 payment starts on 20231225, so by the deal's
// 30/360 15 days are accrued at settlement, over a year of 360.
#include <gtest/gtest.h>

#include "clock/balance_fixture.h"
#include "clock/settlement_info.h"

namespace {

constexpr int32_t kSettle = 20240110;
constexpr int32_t kDaysAccrued = 15; // 20231225 to 20240110 on 30/360: 5 + 10

// Members are initialised in the order they are declared, so t has to stand before the two blocks
// that are added to it.
struct SettlingDeal : BalanceDeal {
  tranche &t = add_tranche();
  block &b1 = add_block(t, 1000.0, 800.0, 6.0);
  block &b2 = add_block(t, 500.0, 200.0, 3.0, 0.5, 0.5);
  SettlingDeal() {
    deal.settle_date = kSettle;
    // The tranche holds half of b2, so its original is 1000 + 250 = 1250, the divisor of the
    // settlement factor.
    t.t_origbal = 1000.0 + 0.5 * 500.0;
  }
};

TEST(SettlementInfo, BlocksAndTranchesAfterTheUpdateFilesAreRead) {
  SettlingDeal d;
  const std::string err = d.run([&] { cm_recalc_coupons_info(&d.deal, 1); });
  ASSERT_EQ(err, "");
  EXPECT_EQ(d.b1.b_days_accrued, kDaysAccrued);
  EXPECT_DOUBLE_EQ(d.b1.blk_settle_bal, 800.0) << "the current balance of the latest update";
  EXPECT_DOUBLE_EQ(d.b2.blk_settle_bal, 200.0);
  // Interest is kept for the whole block, whatever share the tranche holds: 800 x 6% x 15 / 360 =
  // 2.00 here and 200 x 3% x 15 / 360 = 0.25 for b2.
  EXPECT_DOUBLE_EQ(d.b1.blk_accr_int, 800.0 * 0.06 * kDaysAccrued / 360.0);
  EXPECT_DOUBLE_EQ(d.b2.blk_accr_int, 200.0 * 0.03 * kDaysAccrued / 360.0);
  EXPECT_DOUBLE_EQ(d.t.t_settle_factor, (800.0 + 0.5 * 200.0) / 1250.0);
  // The coupon is weighted by the tranche's part of the current balances, 800 and 100: 5100 / 900,
  // about 5.67. The same 900 over 1250 gives the factor 0.72.
  EXPECT_DOUBLE_EQ(d.t.t_settle_coupon, (800.0 * 6.0 + 100.0 * 3.0) / 900.0);
  EXPECT_EQ(d.t.t_days_accrued, kDaysAccrued);
}

TEST(SettlementInfo, NothingWithoutASettlementOrAnOriginal) {
  SettlingDeal unsettled;
  unsettled.deal.settle_date = 0;
  cm_recalc_coupons_info(&unsettled.deal, 1);
  EXPECT_EQ(unsettled.b1.blk_settle_bal, 0.0) << "no settlement date: no settlement information";
  EXPECT_EQ(unsettled.t.t_settle_factor, 0.0);

  // The small original stops the tranche's division alone; the block's settlement balance is still
  // filled.
  SettlingDeal tiny;
  tiny.t.t_origbal = 0.0004;
  cm_recalc_coupons_info(&tiny.deal, 1);
  EXPECT_EQ(tiny.t.t_settle_factor, 0.0) << "an original below 0.0005 gives no factor";
  EXPECT_DOUBLE_EQ(tiny.b1.blk_settle_bal, 800.0);
}

TEST(SettlementInfo, SettlingOnAPayDateAccruesNothing) {
  SettlingDeal d;
  // This is the first day of the accrual period of the 20240125 payment, and the first day itself
  // counts as 0 days.
  d.deal.settle_date = 20231225;
  ASSERT_EQ(d.run([&] { cm_recalc_coupons_info(&d.deal, 1); }), "");
  EXPECT_EQ(d.b1.b_days_accrued, 0);
  EXPECT_EQ(d.b1.blk_accr_int, 0.0);
}

} // namespace
