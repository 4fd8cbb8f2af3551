// Interest of a block for an accrual period: the day-count conventions' denominators, the split
// at a rate reset inside the period, the forced day count, and the accrual end with its delay
// and the terminate date.
#include "payment/interest/block_interest.h"

#include <gtest/gtest.h>

#include <memory>

#include "deal/record/deal_alloc.h"
#include "payment/interest/coupon_fixture.h"

namespace {

// `expect` is the interest returned, with the old rate up to the reset and the new one after it.
// `expect_whole` is the amount written through the pointer: with a reset, the old rate over the
// full period. For the reset on day 10 these are 10,000 x 170 / 360 = 4,722.22 and 10,000 x 150 /
// 360 = 4,166.67.
TEST(BlockInterest, DayCountsAndRateResets) {
  // Balance 1,000,000 at 6 percent; the reset cases start at 5 percent.
  struct Case {
    uint8_t method;
    int32_t days;
    // A reset date of 0 means no reset: the old rate of 5 is then ignored and the block's 6
    // percent applies throughout.
    int32_t reset_date, days_before;
    double expect, expect_whole;
    int32_t days_old;
    const char *reason;
  } cases[] = {
      {DC_30360, 30, 0, 0, 1e6 * 6 * 0.01 * 30 / 360, 1e6 * 6 * 0.01 * 30 / 360, 0,
       "30/360: balance x coupon x 0.01 x 30 / 360"},
      {DC_ACTUAL360, 31, 0, 0, 1e6 * 6 * 0.01 * 31 / 360, 1e6 * 6 * 0.01 * 31 / 360, 0,
       "Actual/360 over 31 days"},
      {DC_ACTUAL365, 31, 0, 0, 1e6 * 6 * 0.01 * 31 / 365, 1e6 * 6 * 0.01 * 31 / 365, 0,
       "Actual/365 over 31 days"},
      {DC_30360, 30, 20240310, 10, 1e6 * 0.01 * (5 * 10 + 6 * 20) / 360, 1e6 * 0.01 * 5 * 30 / 360,
       10, "a reset on day 10: 10 days at 5 and 20 at 6"},
      {DC_30360, 30, 20240310, 40, 1e6 * 0.01 * 5 * 30 / 360, 1e6 * 0.01 * 5 * 30 / 360, 30,
       "days before the reset are held to the period"},
  };
  for (const Case &c : cases) {
    CouponDeal d;
    d.b.blk_curcpn = 6.0;
    d.b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
    d.b.blk_base_stage.stage_daycount->method = c.method;
    cmo_rate_reset rr;
    rr.rr_reset_date = c.reset_date;
    rr.rr_days_before = c.days_before;
    double whole = 0.0;
    // The date and period arguments are the same for all cases, so the results differ by the
    // table's values alone.
    const double i =
        cmo_calc_block_interest(&d.deal, &d.b, &rr, 5.0, &whole, 1e6, c.days, 20240325, 3);
    EXPECT_NEAR(i, c.expect, 1e-9) << c.reason;
    EXPECT_NEAR(whole, c.expect_whole, 1e-9) << c.reason;
    // The days used at the old rate are written back into the reset record: 40 days before the
    // reset become 30, which leaves no negative day count for the new rate.
    EXPECT_EQ(rr.rr_days_old, c.days_old) << c.reason;
  }
}

// 36,500 at 4 percent is 1,460 a year, and 30 / 365 of that is 120; a 360-day denominator would
// give 121.67. The call also accepts a null reset record and a null pointer for the whole-period
// amount.
TEST(BlockInterest, ForcedDayCountReplacesTheBlocks) {
  CouponDeal d;
  d.b.blk_curcpn = 4.0;
  d.deal.conv.forced_dc = std::make_unique<daycount>();
  d.deal.conv.forced_dc->method = DC_ACTUAL365;
  EXPECT_NEAR(cmo_calc_block_interest(&d.deal, &d.b, nullptr, 0, nullptr, 36500, 30, 20240325, 3),
              36500 * 4 * 0.01 * 30 / 365, 1e-9);
}

// The pay day is placed in the month of the given date, even when that moves the date forward, as
// from the 10th to the 25th. A delay of -1 leaves it there instead of shifting it by a day, and a
// terminate date of 0 sets no limit.
TEST(BlockInterest, AccrualEnd) {
  struct Case {
    int32_t payday, delay, terminate, date;
    int32_t expect;
    const char *reason;
  } cases[] = {
      {25, -1, 0, 20240310, 20240325, "the pay day of the date's month"},
      {25, 24, 0, 20240325, 20240301, "less a 24-day delay in calendar days"},
      {31, 0, 0, 20240410, 20240430, "a pay day beyond the month is its last day"},
      {25, 0, 20240315, 20240325, 20240315, "held at an earlier terminate date"},
  };
  for (const Case &c : cases) {
    CouponDeal d;
    // The block stores its pay day in eight bits; the table's values, at most 31, fit.
    d.b.b_payday = static_cast<uint8_t>(c.payday);
    d.b.blk_delay = c.delay;
    d.deal.clock.terminate_date = c.terminate;
    EXPECT_EQ(cm_get_bd_adj_accrue_enddate(&d.deal, &d.b, c.date), c.expect) << c.reason;
  }
}

TEST(BlockInterest, RateResetInsideTheAccrualPeriod) {
  // Anchor 20240320, resets every 3 periods from period 1 + 3 = 4: the grid dates are 20240320
  // (period 4), 20240620 (period 7). Monthly accruals from the 25th to the 25th, 30/360.
  struct Case {
    int32_t start, paydate;
    int32_t reset_date, before, after;
    const char *reason;
  } cases[] = {
      {20240225, 20240325, 20240320, 25, 5, "period 3: the next period's reset falls inside"},
      {20240325, 20240425, 0, 0, 0, "period 4: its own reset date is before the start"},
      {20240425, 20240525, 0, 0, 0, "period 5: neither it nor period 6 resets"},
      {20240525, 20240625, 20240620, 25, 5, "period 6: the reset of period 7"},
  };
  // The days on each side of a reset follow 30/360: 20240225 to 20240320 is 30 - 25 + 20 = 25, and
  // the 20th to the 25th is 5, which together fill the 30-day period.
  for (const Case &c : cases) {
    CouponDeal d;
    d.b.blk_float = 2;
    d.b.blk_reset_freq = 3;
    d.b.blk_reset_dates = cmo_alloc_record<cmo_reset_dates>(&d.deal);
    d.b.blk_reset_dates->date = 20240320;
    daycount dc;
    cm_setup_block_int_reset_addl_info(&d.deal, &d.b, c.paydate, c.start, c.paydate, &dc);
    const cmo_rate_reset &r = d.b.b_rate_reset;
    // The period and anchor date are recorded even when no reset falls inside the accrual period,
    // so they don't show that there is one; a nonzero reset date does.
    EXPECT_EQ(r.rr_period, cm_deal_paydate_to_curper(&d.deal, c.paydate)) << c.reason;
    EXPECT_EQ(r.rr_anchor_date, 20240320) << c.reason;
    EXPECT_EQ(r.rr_reset_date, c.reset_date) << c.reason;
    // The day split is checked just for cases with a reset inside the period.
    if (!c.reset_date) continue;
    EXPECT_EQ(r.rr_days_before, c.before) << c.reason;
    EXPECT_EQ(r.rr_days_after, c.after) << c.reason;
  }
  // Without reset dates the call leaves the record as it was, so the earlier 20240310 survives; it
  // is not cleared to 0.
  CouponDeal plain;
  plain.b.b_rate_reset.rr_reset_date = 20240310;
  daycount dc;
  cm_setup_block_int_reset_addl_info(&plain.deal, &plain.b, 20240325, 20240225, 20240325, &dc);
  EXPECT_EQ(plain.b.b_rate_reset.rr_reset_date, 20240310) << "a block without reset dates";
}

} // namespace
