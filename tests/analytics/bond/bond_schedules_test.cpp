// Sinking funds, pay-in-kind schedules, partly-paid instalments and the index forecast of the
// bond calculator, on a semi-annual 6 % bond (actual/actual) settled on 1 March 2026 with
// coupons on 15 January and 15 July up to 15 January 2030. Expected amounts are worked out
// here from the schedules, days and rates.
#include <gtest/gtest.h>

#include <cmath>

#include "analytics/bond/bond_fixture.h"

namespace {

void six_percent(BondRecord &r) { r.six_percent_to({1, 15, 2030}); }

TEST(SinkingFunds, PaymentsMapOntoTheNearestCoupon) {
  BondRecord r;
  six_percent(r);
  r.b.bd_sink_amounts = r.sink.data();
  const int32_t dates[] = {serial(7, 10, 2026),  // 5 days before the first coupon: paid already
                           serial(1, 12, 2027),  // 3 days before a coupon: that coupon
                           serial(7, 19, 2027),  // 4 days after: that coupon
                           serial(1, 21, 2028)}; // 6 days after: the next coupon
  const double amounts[] = {5.0, 10.0, 10.0, 10.0};
  ASSERT_EQ(bond__sink_sched(&r.b, 4, dates, amounts), 8);
  EXPECT_EQ(r.b.bd_n_sink, 8);
  EXPECT_EQ(r.b.bd_face, 95.0);
  const double expected[] = {0, 10, 10, 0, 10, 0, 0, 65};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(r.sink[i], expected[i]) << i;
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  double outstanding = 95.0;
  for (int32_t i = 0; i < 8; ++i) {
    EXPECT_NEAR(r.b.bd_interest[i], 0.03 * outstanding, 1e-12) << i;
    EXPECT_NEAR(r.b.bd_principal[i], expected[i], 1e-12) << i;
    outstanding -= expected[i];
  }
  const double over[] = {60.0, 50.0};
  const int32_t two[] = {serial(1, 15, 2027), serial(1, 15, 2028)};
  BondRecord o;
  six_percent(o);
  o.b.bd_sink_amounts = o.sink.data();
  EXPECT_EQ(bond__sink_sched(&o.b, 2, two, over), -1);
  EXPECT_EQ(o.b.bd_n_sink, 0);
}

TEST(SinkingFunds, LinearFund) {
  // From 1 January 2001 to 1 January 2006 once a year down to 40 % of face: six payments of 10
  // and the 40 left with the last flow in 2010.
  BondRecord r;
  r.settle(6, 1, 2000);
  r.maturity(1, 1, 2010);
  r.coupon_bond(15, 5.0, 1);
  r.b.bd_sink_amounts = r.sink.data();
  r.b.bd_sink_freq = 1;
  r.b.bd_sink_start_month = 1, r.b.bd_sink_start_day = 1, r.b.bd_sink_start_year = 2001;
  r.b.bd_sink_end_month = 1, r.b.bd_sink_end_day = 1, r.b.bd_sink_end_year = 2006;
  r.b.bd_sink_end_pct = 40.0;
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  ASSERT_EQ(r.b.bd_n_flows, 10);
  const double expected[] = {10, 10, 10, 10, 10, 10, 0, 0, 0, 40};
  for (int32_t i = 0; i < 10; ++i) EXPECT_NEAR(r.b.bd_principal[i], expected[i], 1e-12) << i;
  r.b.bd_sink_freq = 13; // not a linear fund, and no mapped schedule of the right length
  r.b.bd_n_sink = 3;
  EXPECT_EQ(bond__calcflows(&r.b), 1);
}

TEST(PayInKind, RowsBecomePeriodRates) {
  struct Case {
    int32_t change_month; // date of the second row in 2028
    double w;             // part of the period 15 January to 15 July 2028 before the change
  } cases[] = {{1, 0.0}, {3, 60.0 / 182.0}};
  for (const Case &c : cases) {
    BondRecord r;
    six_percent(r);
    r.b.bd_n_pik = 2;
    r.pik_dates[0] = serial(1, 15, 2020), r.pik_coupons[0] = 4.0, r.pik_rates[0] = 2.0;
    r.pik_dates[1] = serial(c.change_month, 15, 2028), r.pik_coupons[1] = 6.0, r.pik_rates[1] = 0.0;
    ASSERT_EQ(bpik__calcflows(&r.b), 0);
    EXPECT_EQ(r.b.bd_n_pik, 2);
    ASSERT_EQ(r.b.bd_n_flows, 8);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(r.coupons[i], 4.0) << i;
    EXPECT_NEAR(r.coupons[4], c.w * 4.0 + (1 - c.w) * 6.0, 1e-12);
    EXPECT_NEAR(r.cap_rates[4], c.w * 2.0, 1e-12);
    // Interest is added to the face at 1 % a period while the first row is in force.
    double face = 100.0;
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_NEAR(r.b.bd_interest[i], r.coupons[i] / 200.0 * face, 1e-10) << i;
      face += r.cap_rates[i] / 200.0 * face;
    }
    EXPECT_NEAR(r.b.bd_principal[7], face, 1e-10);
    const double price = bond__price(&r.b, 7.0);
    EXPECT_NEAR(bond__yield(&r.b, price), 7.0, 1e-6);
  }
}

TEST(PayInKind, PlainSchedules) {
  BondRecord after; // no PIK part and settled after the last row: a plain bond at its coupon
  six_percent(after);
  after.b.bd_n_pik = 1;
  after.pik_dates[0] = serial(1, 15, 2025), after.pik_coupons[0] = 5.0;
  ASSERT_EQ(bpik__calcflows(&after.b), 0);
  EXPECT_EQ(after.coupons[0], 5.0);
  EXPECT_NEAR(after.b.bd_interest[3], 2.5, 1e-12);
  BondRecord late; // every row on or after maturity: priced as the plain bond
  six_percent(late);
  late.b.bd_n_pik = 1;
  late.pik_dates[0] = serial(1, 15, 2030), late.pik_coupons[0] = 9.0;
  ASSERT_EQ(bpik__calcflows(&late.b), 0);
  EXPECT_EQ(late.b.bd_n_pik, 1);
  EXPECT_NEAR(late.b.bd_interest[3], 3.0, 1e-12);
}

TEST(PartlyPaid, InterestOnThePaidUpPartAndUnpaidInstalments) {
  // Half paid on the dated date, half on 15 April 2026: 45 days at half face to settlement,
  // the first coupon 90 days at half face and 91 days at full face, and the unpaid half a
  // negative flow on 15 April.
  BondRecord r;
  six_percent(r);
  r.dated(1, 15, 2026);
  r.b.bd_n_partpaid = 2;
  r.b.bd_partpaid_dates = r.partpaid_dates.data();
  r.partpaid_dates[0] = serial(1, 15, 2026), r.partpaid_amounts[0] = 50.0;
  r.partpaid_dates[1] = serial(4, 15, 2026), r.partpaid_amounts[1] = 50.0;
  ASSERT_EQ(bond__calcflows(&r.b), 0);
  ASSERT_EQ(r.b.bd_n_flows, 9);
  EXPECT_NEAR(r.b.bd_accrued, 45.0 / 365.0 * 3.0, 1e-12);
  EXPECT_EQ(r.b.bd_flows[0], -50.0);
  EXPECT_NEAR(r.b.bd_times[0], 45.0 / 365.0 * 2.0, 1e-12);
  EXPECT_EQ(r.b.bd_pay_dates[0], serial(4, 15, 2026));
  EXPECT_NEAR(r.b.bd_flows[1], 90.0 / 365.0 * 3.0 + 91.0 / 365.0 * 6.0, 1e-12);
  EXPECT_NEAR(r.b.bd_flows[2], 3.0, 1e-12);
}

TEST(IndexForecast, GrowthFromTheBaseLevel) {
  BondRecord r;
  six_percent(r);
  ASSERT_EQ(bond__index_forecast(&r.b, 101.0, 100.0, 3, 0.0), 0);
  EXPECT_EQ(r.b.bd_n_index, 8);
  EXPECT_EQ(r.index[0], 101.0);
  for (int32_t i = 1; i < 8; ++i) EXPECT_EQ(r.index[i], 100.0) << i;
  ASSERT_EQ(bond__index_forecast(&r.b, 101.0, 100.0, 3, 10.0), 0);
  EXPECT_NEAR(r.index[2], 100.0 * std::pow(1.1, (6.0 + 3.0) / 12.0), 1e-12);
  EXPECT_EQ(bond__index_forecast(&r.b, 101.0, 0.0, 3, 10.0), 1);
}

} // namespace
