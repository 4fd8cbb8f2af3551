// Interest of an amount by day-count convention, and the run's forced day count.
#include "payment/interest/amount_interest.h"

#include <gtest/gtest.h>

#include <memory>

#include "clock/clock_fixture.h"

namespace {

// 1,000,000 at 6 percent for the accrual from 20240125 to 20240225: 31 actual days, 30 by
// 30/360. The expected values are the conventions' formulas worked out by hand.
TEST(AmountInterest, ByConvention) {
  struct Case {
    uint8_t method;
    int32_t days;
    double expect;
    const char *why;
  } cases[] = {
      {DC_30360, 30, 1000000 * 0.06 * 30 / 360.0, "30/360: 5,000"},
      {DC_ACTUAL360, 31, 1000000 * 0.06 * 31 / 360.0, "Actual/360: 5,166.67"},
      {DC_ACTUAL365, 31, 1000000 * 0.06 * 31 / 365.0, "Actual/365 Fixed: 5,095.89"},
  };
  for (const Case &c : cases) {
    ClockDeal d(20240125);
    daycount dc;
    dc.method = c.method;
    EXPECT_DOUBLE_EQ(cmo_calc_interest(&d.deal, 6.0, &dc, 0, 1000000, c.days, 20240225, 1),
                     c.expect)
        << c.why;
  }
}

TEST(AmountInterest, ForcedDayCountTakesThePlaceOfTheRecord) {
  ClockDeal d(20240125);
  daycount dc;
  dc.method = DC_ACTUAL360;
  d.deal.conv.forced_dc = std::make_unique<daycount>();
  d.deal.conv.forced_dc->method = DC_ACTUAL365;
  EXPECT_DOUBLE_EQ(cmo_calc_interest(&d.deal, 6.0, &dc, 1, 1000000, 31, 20240225, 1),
                   1000000 * 0.06 * 31 / 365.0);
  EXPECT_DOUBLE_EQ(cmo_calc_interest(&d.deal, 6.0, &dc, 0, 1000000, 31, 20240225, 1),
                   1000000 * 0.06 * 31 / 360.0)
      << "not asked to use it";
  EXPECT_DOUBLE_EQ(cmo_calc_interest(&d.deal, 6.0, nullptr, 0, 1000000, 30, 20240225, 1),
                   5000.0)
      << "no record: 30/360";
}

} // namespace
