// The coupon periods of the calendar's index walk for a quarterly block (January, April, July,
// October from period 1, 2024-01-25) whose INTPAY_WHEN condition CURMONTH == 5 adds period 5
// (May 2024; CURMONTH counts the run's months): the walk asks each period with the clock moved
// there, after the run, so the value cached for the run's last period must not stand for any.
#include <gtest/gtest.h>

#include "analytics/stats/calendar_index.h"
#include "analytics/stats_fixture.h"
#include "clock/deal_clock.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"

namespace {

// The walk's protected steps, for the test to ask directly.
struct IndexWalk : cm_calendar_index {
  IndexWalk(cmop deal, trp t, blkp b, int32_t n) : cm_calendar_index(deal, t, b, n) {}
  using cm_calendar_index::coupon_end;
  using cm_calendar_index::ends_coupon;
};

// The deal after a 24-period run: the clock stands at period 24 (2025-12-25) and the block's
// INTPAY_WHEN value cached at that period's start is `cached`.
struct MayCoupons : StatsDeal {
  FormulaEnv formulas{env, &deal.ctx};

  explicit MayCoupons(double cached) {
    blk->blk_pay_at_payrule_dates = 0;
    blk->blk_base_stage.stage_freq = 3;
    blk->b_first_pay_per = 1;
    blk->blk_intpay_when_expr = cm_pars_expr_str(&deal, "CURMONTH == 5");
    blk->blk_intpay_when_val = cached;
    deal.curper = 24;
    deal.curdate = 20251225;
  }
  ~MayCoupons() {
    free_expr_unlink(blk->blk_intpay_when_expr);
    blk->blk_intpay_when_expr = nullptr;
  }
};

// Both cached values: 1.0 (the condition held at the run's last period) would end every coupon
// period the walk asks about; 0.0 would drop period 5.
constexpr double kCachedValues[] = {1.0, 0.0};

TEST(CalendarIndex, CouponPeriodsEndWhereTheConditionHoldsAtThePeriod) {
  for (double cached : kCachedValues) {
    MayCoupons t(cached);
    ASSERT_NE(t.blk->blk_intpay_when_expr, nullptr);
    IndexWalk walk(&t.deal, t.tr, t.blk, 24);
    // Period 24 is the run's own: December, no quarter, and CURMONTH is 24 there.
    for (int32_t per = 1; per <= 24; ++per) {
      const int32_t month = (per - 1) % 12 + 1;
      const bool expected = month % 3 == 1 || per == 5;
      EXPECT_EQ(walk.ends_coupon(per), expected) << "period " << per << ", cached " << cached;
    }
    EXPECT_EQ(t.deal.curper, 24) << "the clock is put back";
    EXPECT_EQ(t.deal.curdate, 20251225);
  }
}

TEST(CalendarIndex, CouponEndsAtTheNextQuarterOrMay) {
  struct Case {
    int32_t per, end;
    const char *reason;
  } cases[] = {
      {2, 20240425, "February: the April quarter comes before May"},
      {4, 20240425, "April: a quarter of its own"},
      {5, 20240525, "May: the condition holds"},
      {6, 20240725, "June: on to the July quarter"},
      {14, 20250425, "February of the second year: April"},
      {17, 20250725, "May of the second year: CURMONTH is 17 there, on to July"},
  };
  for (double cached : kCachedValues) {
    MayCoupons t(cached);
    IndexWalk walk(&t.deal, t.tr, t.blk, 24);
    for (const Case &c : cases) {
      const int32_t P = cm_curper_to_deal_paydate(&t.deal, c.per);
      EXPECT_EQ(walk.coupon_end(c.per, P, c.per), c.end)
          << c.reason << ", cached " << cached;
      EXPECT_EQ(t.deal.curdate, c.end) << "the clock is left standing at the coupon end";
    }
  }
}

// A plain stream without a tranche ends a coupon period every period; a block without the
// condition keeps its quarters.
TEST(CalendarIndex, PlainStreamsAndBlocksWithoutTheCondition) {
  MayCoupons t(1.0);
  IndexWalk plain(&t.deal, t.tr, nullptr, 24);
  EXPECT_TRUE(plain.ends_coupon(5));
  EXPECT_TRUE(plain.ends_coupon(6));
  free_expr_unlink(t.blk->blk_intpay_when_expr);
  t.blk->blk_intpay_when_expr = nullptr;
  IndexWalk walk(&t.deal, t.tr, t.blk, 24);
  EXPECT_FALSE(walk.ends_coupon(5)) << "no condition: the cached value is not read";
  EXPECT_TRUE(walk.ends_coupon(7));
}

} // namespace
