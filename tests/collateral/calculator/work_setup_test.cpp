// The end of a scaled first period: a fixed or adjustable coupon's monthly rates, cut to the
// first period's accrual fraction, go back to a whole month's; other coupons, later periods and
// loans without the fraction bits keep theirs. A loan at 7.2% gross with 0.6% servicing: 0.6%
// and 0.05% a month.
#include "collateral/calculator/work_setup.h"

#include <gtest/gtest.h>

#include "deal/runstate/loan_work.h"

namespace {

TEST(FirstPeriodCut, RatesAfterTheFirstPeriod) {
  struct Case {
    uint8_t coupon_type, accr_flags;
    int16_t per;
    double frac;
    double gross_before, serv_before, gross_after, serv_after;
    const char *why;
  } cases[] = {
      {1, 3, 1, 0.25, 0.0015, 0.000125, 0.006, 0.0005, "fixed coupon: a whole month again"},
      {2, 2, 1, 0.25, 0.0015, 0.000125, 0.006, 0.0005, "adjustable, defaults not cut"},
      {1, 3, 1, 0.0, 0.0, 0.0, 0.006, 0.0005, "nothing kept: from the annual rates"},
      {5, 3, 1, 0.25, 0.0015, 0.000125, 0.0015, 0.000125, "a coupon vector: set each period"},
      {1, 0, 1, 0.25, 0.006, 0.0005, 0.006, 0.0005, "no fraction bits: no cut to undo"},
      {1, 3, 2, 0.25, 0.006, 0.0005, 0.006, 0.0005, "a later period: undone already"},
  };
  for (const Case &c : cases) {
    mb_work_fixed f{};
    f.w_coupon_type = c.coupon_type;
    f.w_accr_flags = c.accr_flags;
    f.w_per = c.per;
    f.w_first_frac = c.frac;
    f.w_gross_rate = 7.2;
    f.w_serv_rate = 0.6;
    f.w_gross_mrate = c.gross_before;
    f.w_serv_mrate = c.serv_before;
    cmbs_end_first_period_cut(f);
    EXPECT_NEAR(f.w_gross_mrate, c.gross_after, 1e-15) << c.why;
    EXPECT_NEAR(f.w_serv_mrate, c.serv_after, 1e-15) << c.why;
  }
}

// A loan bearing no gross rate while optimal interest is computed carries a monthly spread to
// the optimal rate (here 4.8%: 0.4% a month), cut and restored with the other rates.
TEST(FirstPeriodCut, OptimalSpread) {
  for (double frac : {0.5, 0.0}) {
    mb_work_fixed f{};
    f.w_coupon_type = 1;
    f.w_accr_flags = 3;
    f.w_per = 1;
    f.w_first_frac = frac;
    f.w_optimal = 1;
    f.w_opt_rate = 4.8;
    f.w_floor_mrate = 0.004 * frac;
    cmbs_end_first_period_cut(f);
    EXPECT_NEAR(f.w_floor_mrate, 0.004, 1e-15) << frac;
    EXPECT_EQ(f.w_gross_mrate, 0.0) << frac;
  }
}

} // namespace
