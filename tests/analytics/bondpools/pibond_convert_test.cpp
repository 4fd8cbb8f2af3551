// The conversion of a bond block into the bond calculator record: which dates survive, face,
// zero-coupon municipals, pay-in-kind and step rows, a bill's discount, sinking funds, the
// results, and the public entry with its settled-before-issue report.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The deal headers come first: a business-day enum among them has a member named like the
// bond calculator's BD_NONE macro.
#include "api/handle/opened_deal.h"
#include "deal/threads/thread_access.h"
#include "util/error_record.h"

#include "analytics/bond/bond_fixture.h"
#include "analytics/bondpools/pibond_fixture.h"
#include "analytics/bondpools/pibond_convert.h"
#include "api/ocmo_pibond.h"

namespace {

// These tests check how a bond block turns into calculator fields, for a settlement on 15 January
// 2025. Each starts from the same corporate block, changes only the fields its case turns on,
// converts it and compares the record with values worked out beforehand. Most go through Record,
// which resets the calculator record before converting and passes no deal. The last test calls the
// public entry on an opened deal, because its error text is read back from the handle. The
// conversion can also write into the block, so some checks look at the block afterwards.
constexpr int32_t kSettle = 20250115;

// A domestic US corporate: 6 % semi-annual, 30/360, 2020 to 2030, one million issued.
pibond corporate() {
  pibond p = domestic_corporate(20200115, 20200715, 20300115);
  // Differs from the one million issued, so a face of 750,000 can only have come from the amount
  // outstanding.
  p.pib_amt_out = 750000.0;
  return p;
}

struct Record : BondRecord {
  Record() { b.bd_sink_amounts = sink.data(); }
  // Resetting first lets one Record convert several times in a test without fields of the previous
  // run showing through. The result is 0 when converted and 1 when refused. The block is not const
  // because the conversion may clear or fill fields in it.
  int32_t convert(pibond &p, int32_t optsink = 0) {
    bd__init(&b);
    return pibond_convert_to_bd(nullptr, kSettle, &p, &b, optsink);
  }
  // Packs a split date as yyyymmdd, so 1, 15, 2030 gives 20300115. A date the conversion cleared
  // has three zero parts and compares as plain 0.
  int32_t ymd(int32_t m, int32_t d, int32_t y) const { return y * 10000 + m * 100 + d; }
  int32_t maturity() const { return ymd(b.bd_maturity_month, b.bd_maturity_day, b.bd_maturity_year); }
  int32_t dated() const { return ymd(b.bd_dated_month, b.bd_dated_day, b.bd_dated_year); }
  int32_t first() const {
    return ymd(b.bd_first_coupon_month, b.bd_first_coupon_day, b.bd_first_coupon_year);
  }
  int32_t last() const {
    return ymd(b.bd_last_regular_month, b.bd_last_regular_day, b.bd_last_regular_year);
  }
};

TEST(PibondConvert, DatesThatHoldTogetherSurvive) {
  struct Case {
    const char *why;
    // A 0 here means the block gives no such date; a 0 in the wanted dates means the record must
    // end up without one.
    int32_t dated, first, last;
    const char *freq_code;
    int32_t want_dated, want_first, want_last;
  };
  const Case cases[] = {
      {"first coupon on or before settlement, after dated: kept", 20200115, 20200715, 20290715,
       "2", 20200115, 20200715, 20290715},
      {"first coupon after settlement: dropped", 20200115, 20250715, 0, "2", 20200115, 0, 0},
      {"last regular on maturity: dropped", 20200115, 20200715, 20300115, "2", 20200115, 20200715, 0},
      {"first coupon not after dated: dropped, dated kept", 20200715, 20200715, 0, "2", 20200715, 0, 0},
      {"invalid dated: cleared, first coupon kept", 20191340, 20200715, 0, "2", 0, 20200715, 0},
      {"interest at maturity: coupon dates cleared", 20200115, 20200715, 20290715, "9", 20200115, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    pibond p = corporate();
    p.pib_dated = c.dated, p.pib_first_coupon = c.first, p.pib_last_regular = c.last;
    std::strcpy(p.pib_freq_code, c.freq_code);
    Record r;
    // A bad dated or coupon date costs only that date: the conversion still succeeds and the
    // maturity stays.
    EXPECT_EQ(r.convert(p), 0);
    EXPECT_EQ(r.maturity(), 20300115);
    EXPECT_EQ(r.dated(), c.want_dated);
    EXPECT_EQ(r.first(), c.want_first);
    EXPECT_EQ(r.last(), c.want_last);
  }
}

TEST(PibondConvert, TermsFaceAndResult) {
  pibond p = corporate();
  Record r;
  ASSERT_EQ(r.convert(p), 0);
  EXPECT_EQ(r.b.bd_freq, 2);
  EXPECT_EQ(r.b.bd_market, 15);
  EXPECT_EQ(r.b.bd_basis, 1); // day-count letter "1" of a bond with extended codes: 30/360
  EXPECT_EQ(r.b.bd_yield_basis, 1);
  EXPECT_DOUBLE_EQ(r.coupons[0], 6.0);
  EXPECT_DOUBLE_EQ(r.b.bd_face, 1000000.0);
  EXPECT_DOUBLE_EQ(r.b.bd_orig_face, 1000000.0);
  EXPECT_DOUBLE_EQ(r.b.bd_redemption, 1000000.0);
  EXPECT_EQ(r.b.bd_n_pik, 0);

  p.pib_issue_size = 0.01; // not above 0.01: the amount outstanding is the face
  EXPECT_EQ(r.convert(p), 0);
  EXPECT_DOUBLE_EQ(r.b.bd_face, 750000.0);

  p.pib_exdiv_flag = 'Y';
  r.convert(p);
  EXPECT_EQ(r.b.bd_exdiv_mode, 4);
  p.pib_exdiv_flag = 'N';
  r.convert(p);
  EXPECT_EQ(r.b.bd_exdiv_mode, 3);

  // Month 13 does not exist. Unlike the other dates, the maturity cannot be dropped, so the whole
  // conversion is refused.
  p.pib_maturity = 20301340;
  EXPECT_EQ(r.convert(p), 1) << "no valid maturity";
}

TEST(PibondConvert, ZeroCouponMunicipalBecomesSemiAnnualWithoutDates) {
  pibond p = corporate();
  std::strcpy(p.pib_type, "MB");
  p.pib_coupon = 0.0;
  // Set to annual so that the 2 expected below must come from the conversion. The block also keeps
  // its dated and first coupon dates, so their zeros show that they were cleared.
  p.pib_freq = 1;
  Record r;
  ASSERT_EQ(r.convert(p), 0);
  EXPECT_EQ(r.b.bd_market, 21);
  EXPECT_EQ(r.b.bd_odd_method, 1);
  EXPECT_EQ(r.b.bd_freq, 2);
  EXPECT_EQ(r.dated(), 0);
  EXPECT_EQ(r.first(), 0);
  EXPECT_EQ(r.last(), 0);
}

TEST(PibondConvert, PerpetualOfAnUnlistedCountryTakesItsStandInMaturity) {
  pibond p = corporate();
  std::strcpy(p.pib_country, "ZZ");
  p.pib_domestic = 0;
  // The ordinary maturity of 2030 is still in the block, so the 2099 date below shows which of the
  // two was taken.
  p.pib_maturity_kind = 'D';
  p.pib_perp_maturity = 20990115;
  Record r;
  ASSERT_EQ(r.convert(p), 0);
  EXPECT_EQ(r.b.bd_market, 60);
  EXPECT_EQ(r.maturity(), 20990115);
}

TEST(PibondConvert, PayInKindAndStepRows) {
  const int32_t long_ago = serial(1, 15, 2018); // the dated date two years back
  // One expected row: the serial date it starts on, the rate paid in cash and the rate paid in
  // kind from then on.
  struct Row {
    int32_t date;
    double coupon, pik;
  };
  struct Case {
    const char *why;
    char coupon_type;
    int32_t pik_end;
    std::vector<Row> want;
  };
  // Every case carries both the steps and the 8 % in kind, so the coupon type decides which are
  // used. With both, the 2023 step falls before the January 2026 end and keeps 8 in kind, while
  // the 2027 step falls after it and gets 0.
  const Case cases[] = {
      {"pay-in-kind alone: in kind until the end, then cash at that rate", 'C', 20260115,
       {{long_ago, 0.0, 8.0}, {serial(1, 15, 2026), 8.0, 0.0}}},
      {"pay-in-kind without a valid end: no rows", 'C', 20261399, {}},
      {"step and pay-in-kind: in kind up to the end, the invalid step skipped", 'G', 20260115,
       {{long_ago, 6.0, 8.0}, {serial(1, 15, 2023), 7.0, 8.0}, {serial(1, 15, 2027), 8.0, 0.0}}},
      {"step alone: no rate in kind", 'D', 20260115,
       {{long_ago, 6.0, 0.0}, {serial(1, 15, 2023), 7.0, 0.0}, {serial(1, 15, 2027), 8.0, 0.0}}},
  };
  // The middle date has month 13. Skipping it must also skip its 9 % coupon, so the third step
  // pairs with 8 %, not 9 %.
  int32_t step_dates[] = {20230115, 20271340, 20270115};
  double step_coupons[] = {7.0, 9.0, 8.0};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    pibond p = corporate();
    p.pib_coupon_type = c.coupon_type;
    p.pib_pik_end = c.pik_end;
    p.pib_pik_rate = 8.0;
    p.pib_n_steps = 3, p.pib_step_dates = step_dates, p.pib_step_coupons = step_coupons;
    Record r;
    ASSERT_EQ(r.convert(p), 0);
    ASSERT_EQ(r.b.bd_n_pik, static_cast<int32_t>(c.want.size()));
    for (size_t i = 0; i < c.want.size(); ++i) {
      EXPECT_EQ(r.pik_dates[i], c.want[i].date) << i;
      EXPECT_DOUBLE_EQ(r.pik_coupons[i], c.want[i].coupon) << i;
      EXPECT_DOUBLE_EQ(r.pik_rates[i], c.want[i].pik) << i;
    }
  }
  // This block has a blank coupon type, so the clearing does not depend on a pay-in-kind type.
  pibond p = corporate();
  p.pib_pik_end = 20261399;
  Record r;
  r.convert(p);
  EXPECT_EQ(p.pib_pik_end, 0) << "an end that is not a date is cleared in the block";
}

TEST(PibondConvert, BillDiscountAtIssue) {
  // A 181-day US bill (1 January to 1 July 2025) issued at 99, day-count letter "3"
  // (actual/360): discount (100 - 99) / 100 x 360 / 181 = 1.98895 %.
  pibond p = corporate();
  p.pib_daycount = '3';
  p.pib_coupon_type = 'M';
  p.pib_coupon = 0.0;
  p.pib_dated = 20250101;
  p.pib_maturity = 20250701;
  p.pib_issue_price = 99.0;
  Record r;
  ASSERT_EQ(r.convert(p), 0);
  EXPECT_EQ(r.b.bd_market, 16);
  // The discount runs over the 181 days from the dated date. Counted from the settlement it would
  // be 167 days and about 2.156 %, so the conversion has to move the settlement for this step and
  // restore it.
  EXPECT_NEAR(p.pib_issue_discount, 1.0 * 360.0 / 181.0, 1e-9);
  EXPECT_EQ(r.ymd(r.b.bd_settle_month, r.b.bd_settle_day, r.b.bd_settle_year), kSettle)
      << "the settlement is put back";
}

TEST(PibondConvert, SinkingFunds) {
  int32_t dates[] = {20280115};
  double small[] = {100000.0}, too_big[] = {2000000.0};
  struct Case {
    const char *why;
    bool mandatory;
    double *amounts;
    int32_t optsink, result;
    bool sinks;
  };
  const Case cases[] = {
      {"a sinking fund applies", true, small, 0, 0, true},
      {"a sinking fund above the face is refused", true, too_big, 0, 1, false},
      {"an optional fund only when switched on", false, small, 1, 0, true},
      {"an optional fund switched off", false, small, 0, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    pibond p = corporate();
    // The same schedule goes in as either a mandatory or an optional fund. The switch matters only
    // for the optional one: the mandatory fund applies with it at 0.
    if (c.mandatory) p.pib_n_sink = 1, p.pib_sink_dates = dates, p.pib_sink_amounts = c.amounts;
    else p.pib_n_optsink = 1, p.pib_optsink_dates = dates, p.pib_optsink_amounts = c.amounts;
    Record r;
    EXPECT_EQ(r.convert(p, c.optsink), c.result);
    EXPECT_EQ(r.b.bd_n_sink > 0, c.sinks) << r.b.bd_n_sink;
  }
}

TEST(PibondConvertEntry, SettledBeforeIssueIsReportedUnlessMuted) {
  OpenedDeal d("PASSTHRU", std::string(OCMO_TEST_DATA) + "/e2e");
  ASSERT_NE(d.h, nullptr);
  pibond p = corporate();
  p.pib_dated = 20250201; // issued after the settlement
  p.pib_first_coupon = 0;
  Record r;
  EXPECT_EQ(ocmobd_pibond_to_bd(d.h, kSettle, &p, &r.b), 1);
  EXPECT_EQ(d.last_error(), "The bond settled before it's issue date reported by IDC Bond data as "
                            "20250201. Please review the settlement date.");

  // Level -1 on the deal's error record mutes the check, and the same block then converts instead
  // of being refused.
  cm_thread_get_cmoerrp(d.deal())->errchk_level = -1;
  // The entry is called directly here, so the test does the reset that Record::convert otherwise
  // does.
  bd__init(&r.b);
  EXPECT_EQ(ocmobd_pibond_to_bd(d.h, kSettle, &p, &r.b), 0);
  EXPECT_EQ(r.maturity(), 20300115);
  // Muting does not cover an absent block: the result is still 1.
  EXPECT_EQ(ocmobd_pibond_to_bd(d.h, kSettle, nullptr, &r.b), 1) << "no block";
}

} // namespace
