// Adjustments of built flows in the bond calculator: payments moved to business days, the
// second flow of an odd second period, the index ratio of an index-linked bond and the
// withholding-tax refund of a flow. 15 August 2026 is a Saturday; every expected number is
// worked out here from days and rates.
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/bond/bond_fixture.h"

namespace {

void six_percent(BondRecord &r) { r.six_percent_to({2, 15, 2030}); }

TEST(FlowAdjustments, PaymentsOnBusinessDays) {
  // The coupon of Saturday 15 August is paid on Monday 17 August, or on Tuesday when the
  // Monday is a holiday; the period from 15 February holds 181 days, settlement 14 of them.
  struct Case {
    int32_t holidays;
    int32_t paid_day;
  } cases[] = {{0, 17}, {1, 18}};
  for (const Case &c : cases) {
    BondRecord r;
    six_percent(r);
    r.b.bd_pay_bday = 1;
    r.b.bd_n_holidays = c.holidays;
    r.holidays[0] = serial(8, 17, 2026);
    ASSERT_EQ(bond__calcflows(&r.b), 0);
    EXPECT_EQ(r.b.bd_pay_dates[0], serial(8, c.paid_day, 2026));
    EXPECT_NEAR(r.b.bd_times[0], 1.0 - 14.0 / 181.0 + (c.paid_day - 15) / 181.0, 1e-12);
    EXPECT_EQ(r.b.bd_pay_dates[1], serial(2, 15, 2027)); // a Monday: not moved
  }
}

TEST(FlowAdjustments, IndexRatioScalesFlowsAndAccrued) {
  BondRecord plain, linked;
  six_percent(plain);
  six_percent(linked);
  linked.b.bd_n_index = 2;
  linked.b.bd_base_index = 100.0;
  linked.index[0] = 120.0;
  linked.index[1] = 125.0; // and every later flow
  ASSERT_EQ(bond__calcflows(&plain.b), 0);
  ASSERT_EQ(bond__calcflows(&linked.b), 0);
  EXPECT_NEAR(linked.b.bd_flows[0], 1.2 * plain.b.bd_flows[0], 1e-12);
  EXPECT_NEAR(linked.b.bd_accrued, 1.2 * plain.b.bd_accrued, 1e-12);
  EXPECT_NEAR(linked.b.bd_flows[7], 1.25 * plain.b.bd_flows[7], 1e-12);
  EXPECT_NEAR(linked.b.bd_principal[7], 125.0, 1e-12);
}

TEST(FlowAdjustments, WithholdingTaxRefunds) {
  BondRecord r;
  six_percent(r);
  r.b.bd_tax_rate = 0.3;
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  EXPECT_EQ(bd_refund_cash(&r.b, 1, 5.0), 0.0); // no refund percentage
  r.b.bd_refund_pct = 100.0;
  // Refunded at once: the tax withheld on a later coupon, 30 % of the gross 3.
  EXPECT_NEAR(bd_refund_cash(&r.b, 1, 5.0), 0.9, 1e-12);
  // Thirty days later at 5 %, discounted over 30 of the 182.625 days of an average period.
  r.b.bd_refund_delay = 30;
  EXPECT_NEAR(bd_refund_cash(&r.b, 1, 5.0), 0.9 / std::pow(1.025, 30.0 / 182.625), 1e-12);
  r.b.bd_refund_reinvest = 4.0; // simple growth over the delay
  EXPECT_NEAR(bd_refund_cash(&r.b, 1, 5.0), 0.9 / std::pow(1.025, 30.0 / 182.625) * (1.0 + 0.04 * 30.0 / 365.0),
              1e-12);
}

TEST(FlowAdjustments, LongOddSecondPeriod) {
  // First coupon 15 February 2026, second 15 September 2026 on a 15 March / 15 September
  // schedule: the second period is the whole period from 15 March (184 days) and the 28 days
  // from 15 February, out of the 181-day period from 15 September 2025.
  BondRecord r;
  r.dated(1, 1, 2026);
  r.first_coupon(2, 15, 2026);
  r.b.bd_second_coupon_month = 9, r.b.bd_second_coupon_day = 15, r.b.bd_second_coupon_year = 2026;
  r.settle(1, 10, 2026);
  r.maturity(3, 15, 2030);
  r.coupon_bond(15, 6.0, 2);
  ASSERT_EQ(valid_odd_second(&r.b), 1);
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  ASSERT_EQ(r.b.bd_n_flows, 9);
  EXPECT_NEAR(r.b.bd_flows[1], 3.0 * (1.0 + 28.0 / 181.0), 1e-12);
  EXPECT_NEAR(r.b.bd_times[1] - r.b.bd_times[0], 1.0 + 28.0 / 181.0, 1e-12);
  EXPECT_NEAR(r.b.bd_times[2] - r.b.bd_times[1], 1.0, 1e-12);
  EXPECT_EQ(r.b.bd_pay_dates[0], serial(2, 15, 2026));
  EXPECT_EQ(r.b.bd_pay_dates[1], serial(9, 15, 2026));
  EXPECT_EQ(r.b.bd_pay_dates[2], serial(3, 15, 2027));
  EXPECT_EQ(r.b.bd_second_coupon_month, 9); // put back
}

} // namespace
