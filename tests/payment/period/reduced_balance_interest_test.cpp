// Interest on a balance reduced in a month without interest payment: an ACCRUE_ON_NONPAY_BALRED
// block earns its coupon on the reduction for the period's accrual days and carries the interest
// to its next payment; reductions within 0.005, blocks that pay interest this month and blocks of
// other modes earn none here.
#include "payment/period/reduced_balance_interest.h"

#include <gtest/gtest.h>

#include <memory>

#include "clock/balance_fixture.h"
#include "clock/deal_clock.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/block_earnings.h"
#include "support/taking_trap.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kTol = 1e-9;

// A fixed 6 % block of 100,000 at the start of period 2, paid down to `now`; it last paid
// interest a month before.
struct BalredDeal : BalanceDeal {
  tranche &t = add_tranche();
  block &b;
  explicit BalredDeal(double now, int8_t mode = 1) : b(add_block(t, 100'000, now, 6.0)) {
    deal.clock.startper = 1;
    deal.curper = 2;
    deal.curdate = cm_curper_to_deal_paydate(&deal, 2);
    b.blk_origcpn = 6.0;
    b.b_first_pay_per = 1;
    b.blk_base_stage.stage_payday = 25;
    b.blk_base_stage.stage_freq = 1;
    b.blk_base_stage.stage_first_pay_per = 1;
    b.blk_base_stage.stage_anchor_per = 1;
    b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
    b.blk_begbal = 100'000;
    b.blk_nonpay_balred = mode;
    b.blk_last_intpay_date = cm_curper_to_deal_paydate(&deal, 1);
  }
  int32_t days() { return cm_count_block_ndays_accrue_int(&deal, &b, deal.curdate, 0, nullptr, 0); }
};

TEST(ReducedBalanceInterest, TheReductionEarnsTheCouponForTheAccrualDays) {
  BalredDeal d(90'000);
  d.b.b_balred_int_accum = 7.0;
  cm_calc_pb_optimal_intpay_on_reduced_bal(&d.deal);
  const double want = 10'000 * 6.0 * 0.01 * d.days() / 360.0;
  ASSERT_GT(want, 0.0);
  EXPECT_NEAR(d.b.b_balred_int_accum, 7.0 + want, kTol) << "added to what it carries";
  EXPECT_EQ(cm_period_run(&d.deal).balred_last_x, 0.0) << "the one-shot balance was used";
  EXPECT_EQ(d.b.blk_period_int, 0.0) << "the period's own interest is not touched";
}

TEST(ReducedBalanceInterest, WhatEarnsNothing) {
  struct Case {
    double now;
    int8_t mode;
    int8_t tr_kind;
    bool paid_this_month;
    const char *why;
  } cases[] = {
      {99'999.996, 1, 0, false, "a reduction of 0.004"},
      {90'000, 1, 0, true, "the block paid interest in this month"},
      {90'000, 0, 0, false, "a block without a reduced-balance mode"},
      {90'000, 1, 2, false, "a block of a tranche of kind 2"},
  };
  for (const Case &c : cases) {
    BalredDeal d(c.now, c.mode);
    d.b.blk_tr_kind = c.tr_kind;
    if (c.paid_this_month) d.b.blk_last_intpay_date = d.deal.curdate;
    cm_period_run(&d.deal).balred_last_x = 42.0;
    cm_calc_pb_optimal_intpay_on_reduced_bal(&d.deal);
    EXPECT_EQ(d.b.b_balred_int_accum, 0.0) << c.why;
    EXPECT_EQ(cm_period_run(&d.deal).balred_last_x, 42.0) << c.why << ": left as it was";
  }
}

TEST(ReducedBalanceInterest, InterestPaidOnTheReductionIsNotSupportedYet) {
  BalredDeal d(90'000, 2);
  TakingTrap trap(&d.deal);
  cm_calc_pb_optimal_intpay_on_reduced_bal(&d.deal);
  EXPECT_TRUE(trap.took("Interest paid on a reduced balance (PAY_INT_ON_NONPAY_BALRED) "
                        "cm_recalc_pb_optimal_intpay_on_reduced_bal is not supported yet"));
}

} // namespace
