// A fresh calculator block: every default a run relies on, and the fields the defaults leave
// alone.
#include "collateral/calculator/block_defaults.h"

#include <gtest/gtest.h>

#include "deal/runstate/memory_blocks.h"

namespace {

struct Case {
  const char *field;
  double got;
  double want;
};

TEST(BlockDefaults, FreshBlockHasTheDefaults) {
  mb block{};
  cmbs__init(&block);
  const mb_head &h = block.hd;
  const Case cases[] = {
      {"mb_pay_freq", double(h.mb_pay_freq), 12},
      {"mb_delay_days", double(h.mb_delay_days), 45},
      {"mb_balance", h.mb_balance, 100.0},
      {"mb_orig_bal", h.mb_orig_bal, 100.0},
      {"mb_serv_rate", h.mb_serv_rate, 0.5},
      {"mb_rec_lag", double(h.mb_rec_lag), 12},
      {"mb_arm_life_cap", h.mb_arm_life_cap, 99999},
      {"mb_arm_per_cap", h.mb_arm_per_cap, 99999},
      {"mb_arm_life_floor", h.mb_arm_life_floor, -99999},
      {"mb_arm_per_floor", h.mb_arm_per_floor, -99999},
      {"mb_pmt_cap", h.mb_pmt_cap, -0.00001},
      {"mb_pmt_cap2", h.mb_pmt_cap2, -0.00001},
      {"mb_pmt_pct", h.mb_pmt_pct, 100.0},
      {"mb_prin_pct", h.mb_prin_pct, 100.0},
      {"mb_int_pct", h.mb_int_pct, 100.0},
      {"mb_loan_age", double(h.mb_loan_age), -999},
      {"mb_prp_age", double(h.mb_prp_age), -999},
      {"mb_daycount", double(h.mb_daycount), 1},
      {"mb_ready", double(h.mb_ready), 1},
      {"mb_calc_accrued", double(h.mb_calc_accrued), 1},
      {"mb_frac_mode", double(h.mb_frac_mode), 1},
      // Taken from the reset interval after that was cleared.
      {"mb_arm_pay_reset_int", double(h.mb_arm_pay_reset_int), 0},
      {"mb_coupon", h.mb_coupon, 0},
      {"mb_orig_term", double(h.mb_orig_term), 0},
      {"mb_prp_type", double(h.mb_prp_type), 0},
      {"mb_def_type", double(h.mb_def_type), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want) << c.field;
  EXPECT_EQ(h.mb_user_1per_fcn, nullptr);
  EXPECT_EQ(h.mb_vsched, nullptr);
}

// A block used before keeps its curves, penalty terms and options marked as carried over,
// and the defaults overwrite what a previous loan left in the terms.
TEST(BlockDefaults, CarriedFieldsStayAndTermsAreReset) {
  mb block{};
  double liq[3] = {0, 0.5, 0.5};
  block.hd.mb_vliq = liq;
  block.hd.mb_liq_n = 2;
  block.hd.mb_def_prp_cap = 2.5;
  block.hd.mb_max_per = 120;
  block.hd.mb_serv_rate = 0.25;
  block.hd.mb_pay_freq = 4;
  block.hd.mb_arm_reset_int = 6;
  cmbs__init(&block);
  EXPECT_EQ(block.hd.mb_vliq, liq);
  EXPECT_EQ(block.hd.mb_liq_n, 2);
  EXPECT_EQ(block.hd.mb_def_prp_cap, 2.5);
  EXPECT_EQ(block.hd.mb_max_per, 120);
  EXPECT_EQ(block.hd.mb_serv_rate, 0.5);
  EXPECT_EQ(block.hd.mb_pay_freq, 12);
  EXPECT_EQ(block.hd.mb_arm_pay_reset_int, 0);
}

} // namespace
