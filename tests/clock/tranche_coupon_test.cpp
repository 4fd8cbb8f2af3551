// Tranche coupons from block coupons in the four modes. The fixture's tranche has two blocks:
// block 1 (original 600, current 300) and block 2 (original 400, current 100), each with a
// different period, known and stage coupon, so every mode picks out its own coupon and weight.
#include <gtest/gtest.h>

#include "clock/balance_fixture.h"
#include "clock/tranche_coupon.h"

namespace {

struct TwoBlockTranche : BalanceDeal {
  tranche &t = add_tranche();
  block &b1 = add_block(t, 600.0, 300.0, 5.0);
  block &b2 = add_block(t, 400.0, 100.0, 7.0);
  TwoBlockTranche() {
    b1.blk_known_coupon = 4.0;
    b2.blk_known_coupon = 6.0;
    b1.blk_base_stage.stage_coupon = 4.5;
    b2.blk_base_stage.stage_coupon = 6.5;
  }
};

TEST(TrancheCoupon, EachModeWeighsItsBlockCouponByCurrentBalance) {
  struct Case {
    int32_t mode, variant;
    double expected;
    const char *why;
  } cases[] = {
      {CMO_TRCPN_PERIOD, 0, (300 * 5.0 + 100 * 7.0) / 400, "period coupons"},
      {CMO_TRCPN_KNOWN, 1, (300 * 4.0 + 100 * 6.0) / 400, "coupons known at the reset"},
      {CMO_TRCPN_NOW, 2, (300 * 4.5 + 100 * 6.5) / 400, "coupons of the stages in force"},
      {CMO_TRCPN_NOTIONAL_CDU, 0, (300 * 5.0 + 100 * 7.0) / 400, "no notional block: as period"},
  };
  for (const Case &c : cases) {
    TwoBlockTranche d;
    EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&d.deal, &d.t, c.mode, c.variant), c.expected)
        << c.why;
  }
}

TEST(TrancheCoupon, WeightsFallBackWhenBalancesAreGone) {
  TwoBlockTranche d;
  d.b1.blk_curbal = d.b2.blk_curbal = 0.0;
  EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&d.deal, &d.t, CMO_TRCPN_PERIOD, 0),
                   (600 * 5.0 + 400 * 7.0) / 1000)
      << "paid down: weighted by original balances";
  d.b1.blk_origbal = d.b2.blk_origbal = 0.0;
  EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&d.deal, &d.t, CMO_TRCPN_PERIOD, 0), 5.0)
      << "no balance at all: the first block's coupon";

  TwoBlockTranche half;
  half.links[1].int_share = 0.5;
  EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&half.deal, &half.t, CMO_TRCPN_PERIOD, 0),
                   (300 * 5.0 + 50 * 7.0) / 350)
      << "a half interest share halves the block's weight";

  TwoBlockTranche fresh;
  fresh.b2.blk_base_stage.stage_coupon = 0.0;
  EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&fresh.deal, &fresh.t, CMO_TRCPN_NOW, 2),
                   (300 * 4.5 + 100 * 7.0) / 400)
      << "a stage without a computed coupon: the block's own coupon";

  BalanceDeal bare;
  tranche &none = bare.add_tranche();
  none.t_coupon = 3.25;
  EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&bare.deal, &none, CMO_TRCPN_NOW, 2), 3.25)
      << "no blocks: the tranche keeps its coupon";
}

// An IO tranche of two blocks NOTIONAL WITH BLOCK: block 3 (original 2000) follows block 1 (half
// paid down), block 4 (original 1000) follows block 2 (not paid down). Their own current
// balances are 0, so only the update-distribution mode sees the notional balances.
TEST(TrancheCoupon, NotionalTrancheInAnUpdateDistribution) {
  constexpr uint8_t kNotionalBlock = 3;
  BalanceDeal d;
  tranche &a = d.add_tranche();
  d.add_block(a, 1000.0, 500.0, 5.0);
  d.add_block(a, 1000.0, 1000.0, 5.0);
  tranche &io = d.add_tranche();
  block &n1 = d.add_block(io, 2000.0, 0.0, 1.0);
  block &n2 = d.add_block(io, 1000.0, 0.0, 2.0);
  n1.blk_notional = n2.blk_notional = kNotionalBlock;
  n1.blk_notional_group = 1;
  n2.blk_notional_group = 2;
  const double n1_bal = 2000.0 * 500.0 / 1000.0, n2_bal = 1000.0;
  EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&d.deal, &io, CMO_TRCPN_NOTIONAL_CDU, 0),
                   (n1_bal * 1.0 + n2_bal * 2.0) / (n1_bal + n2_bal));
  EXPECT_DOUBLE_EQ(cm_calc_tranche_coupon(&d.deal, &io, CMO_TRCPN_PERIOD, 0),
                   (2000.0 * 1.0 + 1000.0 * 2.0) / 3000.0)
      << "the period mode sees no current balance and weighs by the originals";
}

TEST(TrancheCoupon, OtherModesAreRefused) {
  struct Case {
    int32_t mode, variant;
    const char *message;
  } cases[] = {
      {1, 0, "Tranche coupon mode 1 variant 0 is not supported yet"},
      {CMO_TRCPN_KNOWN, 0, "Tranche coupon mode 0 variant 0 is not supported yet"},
      {CMO_TRCPN_NOW, 1, "Tranche coupon mode 2 variant 1 is not supported yet"},
  };
  for (const Case &c : cases) {
    TwoBlockTranche d;
    EXPECT_NE(d.run([&] { cm_calc_tranche_coupon(&d.deal, &d.t, c.mode, c.variant); })
                  .find(c.message),
              std::string::npos)
        << c.message;
  }
}

} // namespace
