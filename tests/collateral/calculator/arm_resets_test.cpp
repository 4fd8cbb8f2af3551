// Tests of the adjustable-rate resets: coupon rounding, rounding rules, index to rate
// with periodic, first and lifetime limits, the coupon reset from the index path and from
// given coupons, the payment reset within payment caps, and the negative-amortisation limit.
#include "collateral/calculator/arm_resets.h"

#include <gtest/gtest.h>

#include <cmath>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "loan_fixture.h"

namespace {

TEST(CouponRounding, Methods) {
  struct row {
    double rate;
    int method;
    double expect;
    const char *why;
  };
  const row rows[] = {
      {7.06, 1, 7.0, "nearest eighth, down"},
      {7.07, 1, 7.125, "nearest eighth, up"},
      {7.001, 3, 7.125, "up to an eighth"},
      {7.0, 3, 7.0, "an eighth stays"},
      {7.0625, 2, 7.063, "nearest thousandth"},
      {7.0625, 0, 7.0625, "no rounding"},
      {7.0625, 9, 7.0625, "an unknown method leaves the rate"},
  };
  for (const row &r : rows) EXPECT_DOUBLE_EQ(cmbs_round_coupon(r.rate, r.method), r.expect) << r.why;
}

TEST(CouponRounding, RoundingRules) {
  struct row {
    double rate, step;
    uint8_t dir;
    double expect;
    const char *why;
  };
  const row rows[] = {
      {7.01, 0.125, 1, 7.125, "up"},
      {7.125, 0.125, 1, 7.125, "a multiple stays"},
      {7.124999999999999, 0.125, 1, 7.125, "within the tolerance of a multiple"},
      {7.1, 0.125, 2, 7.0, "down"},
      {7.0625, 0.125, 3, 7.125, "nearest, half up"},
      {7.06, 0.125, 3, 7.0, "nearest, below half"},
      {7.06, 0.125, 0, 7.06, "no direction"},
  };
  for (const row &r : rows) {
    const mbs_round_spec spec{r.step, 0, r.dir};
    EXPECT_NEAR(mbs_round_rate(r.rate, spec), r.expect, 1e-12) << r.why;
  }
}

// An adjustable block with its work record: margin 2.5, the block defaults of the limits
// (caps 99999, floors -99999).
struct arm_loan {
  mb block{};
  mb_work w{};
  double index[4] = {0, 4.0, 5.0, 6.0};
  double coupon[4] = {5.0, 0, 0, 0};
  arm_loan() {
    block.mb_workp = &w;
    block.mb_vindexrate = index;
    block.mb_vcoupon = coupon;
    mb_work_fixed &f = w.fx;
    f.w_arm_margin = 2.5;
    f.w_arm_per_cap = f.w_arm_life_cap = 99999;
    f.w_arm_per_floor = f.w_arm_life_floor = -99999;
    f.w_serv_rate = 0.5;
    f.w_gross_rate = 5.5;
    f.w_per = 1;
  }
};

TEST(IndexToRate, LimitsAndRounding) {
  struct row {
    const char *why;
    double per_cap, per_floor, life_cap, life_floor, first_cap;
    uint8_t first_flag;
    double current, index, expect;
  };
  const row rows[] = {
      {"no limits", 99999, -99999, 99999, -99999, 0, 0, 5, 5.5, 8},
      {"periodic cap 1 from 5", 1, -99999, 99999, -99999, 0, 0, 5, 5.5, 6},
      {"periodic floor 1 from 5", 99999, 1, 99999, -99999, 0, 0, 5, -0.5, 4},
      {"a negative fall limit takes the rise limit", 1, -1, 99999, -99999, 0, 0, 5, -0.5, 4},
      {"a periodic cap of 0 allows no rise", 0, -99999, 99999, -99999, 0, 0, 5, 5.5, 5},
      {"lifetime cap", 99999, -99999, 7, -99999, 0, 0, 5, 5.5, 7},
      {"a lifetime cap of 0 is no cap", 99999, -99999, 0, -99999, 0, 0, 5, 5.5, 8},
      {"lifetime floor", 99999, -99999, 99999, 3, 0, 0, 5, -0.5, 3},
      {"the lifetime floor applies under a lifetime cap of 0", 99999, -99999, 0, 3, 0, 0, 5, -0.5,
       3},
      {"the first reset's cap limits both ways", 1, 1, 99999, -99999, 2, 1, 5, 5.5, 7},
      {"a first cap of 0 leaves the periodic limits", 1, 1, 99999, -99999, 0, 1, 5, 5.5, 6},
  };
  for (const row &r : rows) {
    arm_loan l;
    mb_work_fixed &f = l.w.fx;
    f.w_arm_per_cap = r.per_cap;
    f.w_arm_per_floor = r.per_floor;
    f.w_arm_life_cap = r.life_cap;
    f.w_arm_life_floor = r.life_floor;
    f.w_arm_first_cap = r.first_cap;
    f.w_arm_first_flag = r.first_flag;
    f.w_arm_index = 9.0;
    EXPECT_DOUBLE_EQ(mbs_index_to_rate(&l.block, r.current, r.index), r.expect) << r.why;
    EXPECT_EQ(f.w_arm_first_flag, 0) << r.why;
    EXPECT_EQ(f.w_arm_index, r.index) << r.why;
    EXPECT_EQ(f.w_arm_index_prev, 9.0) << r.why;
  }
}

TEST(IndexToRate, MultiplierAndRoundingTables) {
  arm_loan l;
  mb_work_fixed &f = l.w.fx;
  f.w_arm_index_mult = 0.5;
  EXPECT_DOUBLE_EQ(mbs_index_to_rate(&l.block, 5, 6.0), 5.5) << "half the index plus the margin";
  f.w_arm_index_mult = 0;
  f.w_arm_round_type = 1;
  EXPECT_DOUBLE_EQ(mbs_index_to_rate(&l.block, 5, 4.56), 7.0) << "7.06 to the nearest eighth";
  EXPECT_DOUBLE_EQ(mbs_index_to_rate(&l.block, 5, 4.57), 7.125) << "7.07 to the nearest eighth";
  // Type 4: the index and rate rules leave 5.10; the gross-rate rule rounds
  // 5.10 + 0.375 up to an eighth: 5.5, less the servicing: 5.125.
  f.w_arm_round_type = 4;
  f.w_serv_rate = 0.375;
  f.w_arm_round[0] = {0.01, 0, 3};
  f.w_arm_round[1] = {0.01, 0, 3};
  f.w_arm_round[2] = {0.125, 0, 1};
  EXPECT_NEAR(mbs_index_to_rate(&l.block, 5, 2.6), 5.125, 1e-12);
  f.w_arm_round[0] = {0.25, 0, 2}; // the index itself rounded down to a quarter: 2.5
  f.w_arm_round[2] = {};
  EXPECT_NEAR(mbs_index_to_rate(&l.block, 5, 2.6), 5.0, 1e-12);
  EXPECT_NEAR(f.w_arm_index, 2.5, 1e-12);
}

TEST(CouponReset, FromTheIndexPathAndFromGivenCoupons) {
  arm_loan l;
  mb_work_fixed &f = l.w.fx;
  l.block.hd.mb_arm_nhist = 3;
  f.w_rate_reset_int = 6;
  f.w_per = 2;
  mbs_arm_int_reset(&l.block, &l.w);
  EXPECT_DOUBLE_EQ(f.w_gross_rate, 5.0 + 2.5 + 0.5) << "index of period 2 + margin + servicing";
  EXPECT_DOUBLE_EQ(f.w_gross_mrate, 8.0 / 1200);
  EXPECT_EQ(f.w_rate_reset_per, 6) << "the reset counter restarts";
  f.w_per = 9;
  mbs_arm_int_reset(&l.block, &l.w);
  EXPECT_DOUBLE_EQ(f.w_gross_rate, 6.0 + 2.5 + 0.5) << "beyond the path its last index";
  f.w_fwd_pers = 10;
  f.w_gross_rate = 1;
  mbs_arm_int_reset(&l.block, &l.w);
  EXPECT_EQ(f.w_gross_rate, 1) << "no reset in the leading periods";

  arm_loan g; // given coupons
  g.block.hd.mb_arm_nrates = 2;
  g.coupon[1] = 4.25;
  g.coupon[2] = 4.75;
  g.w.fx.w_per = 5;
  mbs_arm_int_reset(&g.block, &g.w);
  EXPECT_DOUBLE_EQ(g.w.fx.w_gross_rate, 4.75 + 0.5);
}

// An adjustable level loan of 100,000 at a gross rate of 9% over 360 months, first period.
mb_work nine_percent_loan() {
  mb_work w{};
  mb_work_fixed &f = w.fx;
  f.w_per = 1;
  f.w_balance = 1e5;
  f.w_gross_rate = 9;
  f.w_gross_mrate = 0.0075;
  f.w_remterm = 360;
  f.w_amort_type = 2;
  f.w_pmt_frac = 1;
  f.w_perf_frac = 1;
  return w;
}

TEST(PaymentReset, PaymentCaps) {
  // 100,000 at a new gross rate of 9% over 360 months; the old payment 600.
  const double i = 0.0075;
  const double level = 1e5 * i / (1 - std::pow(1 + i, -360));
  struct row {
    const char *why;
    double cap_up, cap_down, old_pmt;
    uint8_t mode;
    double expect;
  };
  const row rows[] = {
      {"no caps", 0, 0, 600, 0, level},
      {"a rise limited to 7.5%", 0.075, 0.075, 600, 0, 645},
      {"a fall limited to 7.5%", 0.075, 0.075, 1000, 0, 925},
      {"within the caps", 0.5, 0.5, 700, 0, level},
      {"mode 2: interest only, no caps", 0.075, 0.075, 600, 2, 750},
  };
  for (const row &r : rows) {
    mb_work w = nine_percent_loan();
    mb_work_fixed &f = w.fx;
    f.w_pmt_cap_up = r.cap_up;
    f.w_pmt_cap_down = r.cap_down;
    f.w_pmt = r.old_pmt;
    f.w_pay_reset_mode = r.mode;
    f.w_pmt_reset_int = 12;
    mbs_arm_pay_reset(&w);
    EXPECT_NEAR(f.w_pmt, r.expect, 1e-9) << r.why;
    EXPECT_EQ(f.w_pmt_reset_per, 12) << r.why;
  }
}

TEST(NegativeAmortisation, LimitRecastsThePayment) {
  // 100,000 at 9% paying 600: 150 of interest is added to the balance each month.
  mb_work w = nine_percent_loan();
  mb_work_fixed &f = w.fx;
  f.w_pmt_frac = 0.5;
  f.w_pmt = 600;
  f.w_negam_max_bal = 100100; // the balance after the payment (100,150) passes the limit
  mbs_chk_negam_limit(&w);
  EXPECT_EQ(f.w_negam_hit, 1);
  EXPECT_NEAR(f.w_pmt, 1e5 * 0.0075 / (1 - std::pow(1.0075, -360)), 1e-9)
      << "recast to the full level payment";
  EXPECT_EQ(f.w_pmt_frac, 0.5) << "the payment share is restored";
  // With action 1, once hit: interest only while the limit is not hit.
  f.w_negam_action = 1;
  f.w_negam_max_bal = 2e5;
  mbs_chk_negam_limit(&w);
  EXPECT_NEAR(f.w_pmt, 750, 1e-9);
}

TEST(CouponPath, OneResetAtATimeFromTheIndexPath) {
  // Coupon 6 now, first reset in period 2, then every 3 months; index + margin 2.5 within a
  // periodic cap of 1. Index cells beyond the index count repeat the last one.
  loan_test::Loan l;
  double index[8] = {0, 3.0, 4.0, 4.5};
  l.block.mb_vindexrate = index;
  mb_head &h = l.block.hd;
  h.mb_arm_nhist = 3;
  h.mb_arm_nrates = 7;
  h.mb_arm_first_reset = 2;
  h.mb_arm_reset_int = 3;
  h.mb_arm_margin = 2.5;
  h.mb_arm_per_cap = 1;
  l.block.mb_vcoupon[0] = 6.0;
  ASSERT_EQ(cmbs__indexarm(&l.block), 0);
  const double want[] = {6.0, 6.0, 6.5, 6.5, 6.5, 7.0, 7.0, 7.0};
  for (int p = 0; p <= 7; ++p) EXPECT_DOUBLE_EQ(l.block.mb_vcoupon[p], want[p]) << p;
  h.mb_pay_freq = 0;
  EXPECT_NE(cmbs__indexarm(&l.block), 0) << "the set-up's refusal is passed on";
}

} // namespace
