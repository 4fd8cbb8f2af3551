// Coupon dates, odd periods, market conventions and settlement dates of the bond calculator.
// Expected dates are worked out by hand from the calendar (1 January 2026 is a Thursday, so
// 5 January 2026 is a Monday); day counts are differences of serial day numbers.
#include <gtest/gtest.h>

#include "analytics/bond/bond_fixture.h"

namespace {

// The fields altered before the call get values other than the expected ones, so a reset that was
// skipped would show. The vector pointer, the capacity and the first fraction must come through
// unchanged.
TEST(BondRecord, InitKeepsVectorsAndResetsTerms) {
  BondRecord r;
  double *coupons = r.b.bd_coupons;
  r.b.bd_n_coupons = 7;
  r.b.bd_odd_method = 1;
  r.b.bd_face = 55.0;
  r.b.bd_first_frac = 0.25;
  bd__init(&r.b);
  EXPECT_EQ(r.b.bd_coupons, coupons);
  EXPECT_EQ(r.b.bd_n_coupons, 1);
  EXPECT_EQ(r.b.bd_odd_method, 3);
  EXPECT_EQ(r.b.bd_face, 100.0);
  EXPECT_EQ(r.b.bd_market, 15);
  EXPECT_EQ(r.b.bd_yield_basis, -99);
  EXPECT_EQ(r.b.bd_accrued_alt, BD_NONE);
  EXPECT_EQ(r.b.bd_first_frac, 0.25); // a working result, kept
  EXPECT_EQ(r.b.bd_capacity, BondRecord::kCapacity);
}

// Each row checks the coupon dates on both sides of settlement and the number of coupons left. In
// the second row the dates back from 31 March 2030 are 30 September 2029 and 31 March 2029, which
// makes 3 still to come, and the one before them is 30 September 2028.
TEST(CouponDates, PreviousAndNextAroundSettlement) {
  struct Case {
    Mdy maturity;
    int32_t keep_day, market;
    Mdy settle, prev, next;
    int32_t count;
    const char *why;
  } cases[] = {
    {{3, 31, 2030}, 0, 15, {11, 15, 2029}, {9, 30, 2029}, {3, 31, 2030}, 1, "month end rolls to month end"},
    {{3, 31, 2030}, 1, 15, {11, 15, 2028}, {9, 30, 2028}, {3, 31, 2029}, 3, "the 31st returns after a short month"},
    {{4, 30, 2030}, 0, 15, {12, 1, 2029}, {10, 31, 2029}, {4, 30, 2030}, 1, "30 April is a month end"},
    {{4, 30, 2030}, 1, 15, {12, 1, 2029}, {10, 30, 2029}, {4, 30, 2030}, 1, "keep day keeps the 30th"},
    {{4, 15, 2030}, 0, 15, {1, 10, 2029}, {10, 15, 2028}, {4, 15, 2029}, 3, "mid-month coupons"},
    {{4, 15, 2030}, 0, 15, {10, 15, 2029}, {10, 15, 2029}, {4, 15, 2030}, 1, "settlement on a coupon date"},
    {{6, 30, 2030}, 0, 24, {1, 5, 2030}, {12, 20, 2029}, {6, 20, 2030}, 1, "market 24 pays on the 20th"},
  };
  for (const Case &c : cases) {
    // A fresh record for each row keeps the keep-day flag and the market of one case out of the
    // next.
    BondRecord r;
    r.b.bd_keep_day = c.keep_day;
    r.b.bd_market = c.market;
    r.maturity(c.maturity.m, c.maturity.d, c.maturity.y);
    r.settle(c.settle.m, c.settle.d, c.settle.y);
    Mdy next{0, 0, 0}, prev{0, 0, 0};
    EXPECT_EQ(next_coupdate(&r.b, &next.m, &next.d, &next.y), c.count) << c.why;
    prev_coupdate(&r.b, c.settle.m, c.settle.d, c.settle.y, &prev.m, &prev.d, &prev.y);
    EXPECT_EQ(serial(next.m, next.d, next.y), serial(c.next.m, c.next.d, c.next.y)) << c.why;
    EXPECT_EQ(serial(prev.m, prev.d, prev.y), serial(c.prev.m, c.prev.d, c.prev.y)) << c.why;
    EXPECT_EQ(r.b.bd_settle_day, c.settle.d) << c.why << ": settlement put back";
    // In the first row this is 30 September to 15 November 2029, 46 days; for settlement on a
    // coupon date it is 0.
    EXPECT_EQ(days_from_prevcoup(&r.b), serial(c.settle.m, c.settle.d, c.settle.y) - serial(c.prev.m, c.prev.d, c.prev.y))
        << c.why;
  }
}

TEST(CouponDates, NoCouponLeftLeavesTheOutDate) {
  BondRecord r;
  r.maturity(4, 15, 2030);
  r.settle(4, 15, 2030);
  // An arbitrary date that no schedule here produces, so its day still being 2 shows that nothing
  // was written.
  Mdy out{1, 2, 2003};
  EXPECT_EQ(next_coupdate(&r.b, &out.m, &out.d, &out.y), 0);
  EXPECT_EQ(out.d, 2);
  r.b.bd_freq = 5; // not a stepping frequency: the walk stops at the anchor
  // A semi-annual bond with these dates has 3 coupons left, as in the mid-month row above; with no
  // step back from maturity only the one at maturity counts.
  r.settle(1, 10, 2029);
  EXPECT_EQ(next_coupdate(&r.b, &out.m, &out.d, &out.y), 1);
  EXPECT_EQ(serial(out.m, out.d, out.y), serial(4, 15, 2030));
}

TEST(CouponDates, OddLastPeriod) {
  BondRecord r;
  r.maturity(6, 15, 2030);
  r.last_regular(12, 15, 2029); // one regular period before maturity: not odd
  EXPECT_EQ(valid_odd_last(&r.b), 0);
  // Three months remain to maturity, half of a regular six-month period, so the last period is
  // odd.
  r.last_regular(3, 15, 2030);
  EXPECT_EQ(valid_odd_last(&r.b), 1);
  // Settlement before the last regular date leaves two payments, 15 March and 15 June; after 15
  // March only the one at maturity is left.
  r.settle(1, 10, 2030);
  Mdy next{0, 0, 0};
  EXPECT_EQ(next_coupdate(&r.b, &next.m, &next.d, &next.y), 2);
  EXPECT_EQ(serial(next.m, next.d, next.y), serial(3, 15, 2030));
  r.settle(4, 1, 2030);
  EXPECT_EQ(next_coupdate(&r.b, &next.m, &next.d, &next.y), 1);
  EXPECT_EQ(serial(next.m, next.d, next.y), serial(6, 15, 2030));
  std::vector<int32_t> dates(BondRecord::kCapacity);
  EXPECT_EQ(bd_fill_vpaydates(&r.b, dates.data()), 1); // in the odd last period
  EXPECT_EQ(dates[0], serial(6, 15, 2030));
  // The regular dates run back from the last regular date and not from maturity: 15 March 2030
  // leads to 15 September 2029, whereas steps from 15 June would give 15 December.
  r.settle(8, 1, 2029);
  EXPECT_EQ(bd_fill_vpaydates(&r.b, dates.data()), 3);
  EXPECT_EQ(dates[0], serial(9, 15, 2029));
  EXPECT_EQ(dates[1], serial(3, 15, 2030));
  EXPECT_EQ(dates[2], serial(6, 15, 2030));
  // Method 0 switches the odd last period off although the dates still describe one.
  r.b.bd_odd_method = 0;
  EXPECT_EQ(valid_odd_last(&r.b), 0);
}

TEST(CouponDates, DerivedFirstAndLastRegularDates) {
  BondRecord r;
  r.maturity(4, 15, 2030);
  r.dated(10, 15, 2028); // on the schedule: no odd first period
  EXPECT_EQ(bd_odd_first_date(&r.b), 0);
  EXPECT_EQ(r.b.bd_first_coupon_year, 0);
  // 1 February 2029 lies between the schedule dates 15 October 2028 and 15 April 2029. The later
  // one becomes the first coupon, and the result is the 73 days up to it.
  r.dated(2, 1, 2029);
  EXPECT_EQ(bd_odd_first_date(&r.b), serial(4, 15, 2029) - serial(2, 1, 2029));
  EXPECT_EQ(serial(r.b.bd_first_coupon_month, r.b.bd_first_coupon_day, r.b.bd_first_coupon_year), serial(4, 15, 2029));
  // Settlement is placed between the dated date and the derived first coupon, inside the odd first
  // period.
  r.settle(3, 1, 2029);
  EXPECT_EQ(valid_odd_first(&r.b), 1);

  // Here the schedule runs forward from the first coupon: 15 April 2029, 15 October 2029, 15 April
  // 2030. The next step would pass maturity, so the last of these becomes the last regular date,
  // with 47 days left over.
  BondRecord l;
  l.first_coupon(4, 15, 2029);
  l.maturity(6, 1, 2030);
  EXPECT_EQ(bd_odd_last_date(&l.b), serial(6, 1, 2030) - serial(4, 15, 2030));
  EXPECT_EQ(serial(l.b.bd_last_regular_month, l.b.bd_last_regular_day, l.b.bd_last_regular_year), serial(4, 15, 2030));
}

TEST(CouponDates, PayDatesLifeAndSteps) {
  BondRecord r;
  r.maturity(4, 15, 2030);
  r.settle(1, 10, 2029);
  std::vector<int32_t> dates(BondRecord::kCapacity);
  EXPECT_EQ(bd_fill_vpaydates(&r.b, dates.data()), 3);
  EXPECT_EQ(dates[0], serial(4, 15, 2029));
  EXPECT_EQ(dates[1], serial(10, 15, 2029));
  EXPECT_EQ(dates[2], serial(4, 15, 2030));
  // Without a vector to fill, the count is 0 and not the 3 found above.
  EXPECT_EQ(bd_fill_vpaydates(&r.b, nullptr), 0);
  EXPECT_EQ(is_date_a_paydate(&r.b, 10, 15, 2029), 1);
  EXPECT_EQ(is_date_a_paydate(&r.b, 10, 16, 2029), 0);

  // The part year runs from 15 January to 15 July 2028, 182 days, and is measured against the year
  // starting 15 January 2028, which contains 29 February.
  BondRecord life; // two whole years, then 182 of the 366 days of 2028-2029
  life.settle(1, 15, 2026);
  life.maturity(7, 15, 2028);
  EXPECT_NEAR(bond__life(&life.b), 2.0 + 182.0 / 366.0, 1e-12);

  // The change of 6 is spread over the periods between the dates. Two months is less than one
  // quarter, so the whole 6 comes back; a full year holds four quarters, giving 6 / 4 = 1.5.
  EXPECT_EQ(bd__lin_delta(1, 1, 2026, 3, 1, 2026, 4.0, 10.0, 4), 6.0); // under one period
  EXPECT_EQ(bd__lin_delta(1, 1, 2026, 1, 1, 2027, 4.0, 10.0, 4), 1.5);
  int32_t m = 11, d = 5, y = 2025;
  bd_time_next(&m, &d, &y, 4);
  // Month and year are packed into one number so that a single comparison covers both. A quarter
  // on from November 2025 is February 2026, and the step back must cross the year end again.
  EXPECT_EQ(m * 10000 + y, 2 * 10000 + 2026);
  bd_time_prev(&m, &d, &y, 4);
  EXPECT_EQ(m * 10000 + y, 11 * 10000 + 2025);
}

// The rows for one market differ only in settlement date or frequency, so each pair pins the
// condition that switches the basis.
TEST(MarketConventions, TableSetsBasesKindAndDiscounting) {
  struct Case {
    int32_t market, freq;
    Mdy settle;
    int32_t basis, yield_basis, kind, disc;
    const char *why;
  } cases[] = {
    {26, 2, {10, 31, 1998}, 8, 8, 0, 0, "UK gilts before November 1998: actual/365"},
    {26, 2, {11, 1, 1998}, 9, 9, 0, 0, "UK gilts from November 1998: actual/actual"},
    {53, 1, {1, 5, 2026}, 5, 5, 0, 0, "Irish annual"},
    {53, 2, {1, 5, 2026}, 8, 8, 0, 0, "Irish semi-annual"},
    {24, 2, {1, 5, 2026}, 8, 11, 0, 1, "Japan: actual/365 without leap days for yields"},
    {41, 2, {1, 5, 2026}, 9, 8, 0, 0, "Spain"},
    {42, 2, {1, 5, 2026}, 4, 8, 0, 0, "Italy"},
    {32, 2, {1, 8, 2026}, 8, 8, 0, 0, "Australia, two coupons left, 7 days to the next"},
    {32, 2, {1, 7, 2026}, 9, 9, 0, 0, "Australia, two coupons left, 8 days to the next"},
    {32, 2, {3, 1, 2026}, 8, 8, 0, 0, "Australia, last coupon"},
    {29, 2, {1, 5, 2026}, 8, 9, 0, 0, "Norway, coupons ahead"},
    {29, 2, {3, 1, 2026}, 8, 8, 0, 0, "Norway, last coupon"},
    {16, 2, {1, 5, 2026}, 7, 7, 1, 0, "US bill"},
    {77, 2, {1, 5, 2026}, 1, 1, 0, 0, "unknown code: 30/360"},
  };
  for (const Case &c : cases) {
    BondRecord r;
    r.b.bd_market = c.market;
    r.b.bd_freq = c.freq;
    // With maturity fixed at 15 July 2026 the semi-annual coupon before it falls on 15 January.
    // Settling on 8 or 7 January is therefore 7 or 8 days ahead of it, and from 1 March only the
    // final coupon remains.
    r.maturity(7, 15, 2026);
    r.settle(c.settle.m, c.settle.d, c.settle.y);
    get__calender__basis(&r.b);
    EXPECT_EQ(r.b.bd_basis, c.basis) << c.why;
    EXPECT_EQ(r.b.bd_yield_basis, c.yield_basis) << c.why;
    EXPECT_EQ(r.b.bd_calc_type, c.kind) << c.why;
    EXPECT_EQ(r.b.bd_discounting, c.disc) << c.why;
  }
  // Market 99 keeps the basis, kind and discounting already in the record; the yield basis, not
  // set here, takes over the basis of 4.
  BondRecord keep;
  keep.b.bd_market = 99;
  keep.b.bd_basis = 4, keep.b.bd_calc_type = 1, keep.b.bd_discounting = 3;
  get__calender__basis(&keep.b);
  EXPECT_EQ(keep.b.bd_basis, 4);
  EXPECT_EQ(keep.b.bd_yield_basis, 4);
  EXPECT_EQ(keep.b.bd_calc_type, 1);
  EXPECT_EQ(keep.b.bd_discounting, 3);
}

TEST(MarketConventions, SettlementRules) {
  const int32_t monday = serial(1, 5, 2026), friday = serial(1, 9, 2026), thursday = serial(1, 8, 2026);
  // The same list goes into every call, and the row's count decides whether it is used. With a
  // count of 0, Monday 12 January is an ordinary business day; with 1, the Friday trade moves on
  // to the 13th.
  const int32_t holiday[] = {serial(1, 12, 2026)};
  struct Case {
    int32_t market, trade, maturity, n_holidays, expected;
    const char *why;
  } cases[] = {
    {33, monday, serial(1, 5, 2030), 0, serial(1, 19, 2026), "8 days on is a Tuesday; next Monday"},
    {43, monday, monday + 1095, 0, serial(1, 7, 2026), "Canada within 1095 days: 2 business days"},
    {43, monday, monday + 1096, 0, serial(1, 8, 2026), "Canada beyond: 3 business days"},
    {15, friday, serial(1, 5, 2030), 0, serial(1, 12, 2026), "over the weekend"},
    {15, friday, serial(1, 5, 2030), 1, serial(1, 13, 2026), "past a holiday"},
    {35, thursday, serial(1, 5, 2030), 0, serial(1, 12, 2026), "3 calendar days land on a Sunday"},
    {32, monday, serial(7, 1, 2026), 0, serial(1, 6, 2026), "Australia within 6 months: 1 day"},
    {32, monday, serial(8, 1, 2026), 0, serial(1, 8, 2026), "Australia beyond: 3 days"},
    {21, monday, serial(1, 5, 2030), 0, serial(1, 12, 2026), "mortgage bonds: 5 business days"},
  };
  // The two market 43 rows sit on either side of the limit: 1095 days to maturity still gets the
  // shorter settlement, and one day more gets the longer.
  for (const Case &c : cases)
    EXPECT_EQ(get_settlement_date(c.market, c.trade, c.maturity, c.n_holidays, holiday), c.expected) << c.why;
}

} // namespace
