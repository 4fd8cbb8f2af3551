// The deal model's day counts: the deal's 30/360 difference and day stepping, the method table
// with its month rounding and per-period vectors, and the year denominators with the actual/
// actual methods and their error.
#include <gtest/gtest.h>

#include <climits>

#include "api/foundation/entry_shell.h"
#include "deal/record/test_deal.h"
#include "util/deal_daycount.h"

namespace {

// The later date is the first argument. The count is 360 per year, 30 per month and the difference
// of the adjusted days: 20050331 against 20050115 is 2 * 30 + (31 - 15) = 76, and 20060228 against
// 20050228 is 360 + (28 - 30) = 358.
TEST(DiffYyyymmdd, CountsTheDealsThirty360) {
  struct Case {
    int32_t a, b, expected;
    const char *reason;
  };
  const Case cases[] = {
      {20050331, 20050131, 60, "31st to 31st: both count as 30"},
      {20050331, 20050115, 76, "a later 31st counts 31 after an earlier mid-month day"},
      {20060228, 20050228, 358, "an earlier February end is the 30th; the later one is not raised"},
      {20050328, 20050228, 28, "February end to the 28th of March"},
      {20040331, 20040228, 33, "28 February of a leap year is no month end"},
      {20040330, 20040229, 30, "29 February of a leap year is the month end"},
      {20050215, 20050131, 15, "31st to mid-month: the 31st counts as the 30th"},
      {20050131, 20050331, -60, "reversed dates give the negated count"},
      {20050101, 20050101, 0, "same day"},
  };
  for (const Case &c : cases) EXPECT_EQ(diff_yyyymmdd(c.a, c.b), c.expected) << c.reason;
}

// Steps a date in a calendar of twelve 30-day months. A start on the 31st is first lowered to the
// 30th, so 31 days back from 20050131 is day 30 - 31 = -1 of January, which borrows 30 and lands
// on 29 December 2004.
TEST(AddYyyymmddStandard, StepsOnThirtyDayMonths) {
  struct Case {
    int32_t date, n, month_end, expected;
    const char *reason;
  };
  // The last rows bound the result: 36000000 / 360 adds 100,000 years and still fits a 32-bit
  // yyyymmdd, while INT32_MAX days would need a year in the millions and gives 0.
  const Case cases[] = {
      {20050131, 1, 0, 20050201, "the 31st is the 30th: one day on is the 1st"},
      {20050228, 1, 1, 20050301, "with the month-end flag February's end is the 30th"},
      {20050228, 1, 0, 20050229, "without it February has 30 days"},
      {20050131, -1, 0, 20050129, "the 31st minus one day is the 29th"},
      {20050131, -10, 0, 20050121, "back from the 31st"},
      {20050131, -31, 0, 20041229, "back across a month from the 31st"},
      {20050130, 30, 0, 20050230, "a 30/360 result may be 30 February"},
      {20051215, 20, 0, 20060105, "December carries into January"},
      {20050105, -10, 0, 20041225, "January borrows from December"},
      {20050115, 0, 0, 20050115, "zero days"},
      {20050115, 36000000, 0, 1020050115, "100,000 years of 30/360 days"},
      {20050115, INT32_MAX, 0, 0, "past the largest yyyymmdd integer: no date"},
      {20050115, INT32_MIN, 0, 0, "before the smallest: no date"},
  };
  for (const Case &c : cases) {
    // Zeros are no date, so with the fourth argument 1 the expected result can only come from
    // c.date.
    int32_t y = 0, m = 0, d = 0;
    EXPECT_EQ(add_yyyymmdd_standard(c.date, c.n, c.month_end, 1, &y, &m, &d), c.expected)
        << c.reason;
  }
  // With the fourth argument 0 the start is taken from these three fields, and the first argument
  // is returned as it came, here a 777 that is no date.
  int32_t y = 2005, m = 1, d = 31;
  EXPECT_EQ(add_yyyymmdd_standard(777, -1, 0, 0, &y, &m, &d), 777) << "unpacked: date passes";
  EXPECT_EQ(y * 10000 + m * 100 + d, 20050129) << "unpacked: the fields move";
  // The plain step would give 20050230, as in the table above; this variant lowers it to the last
  // real day of the month.
  EXPECT_EQ(add_yyyymmdd_valid(20050130, 30), 20050228) << "made a real date";
  EXPECT_EQ(add_yyyymmdd_valid(20050131, 30), 20050228) << "31st counts as 30th";
  EXPECT_EQ(addmo_yyyymmdd_valid(20050131, 1), 20050228);
  EXPECT_EQ(addmo_yyyymmdd_valid(20040131, 1), 20040229);
}

// Checks the count for each method code before any month rounding, with the later date first. In
// the row with 20050431 the day is lowered to 30 April, so the actual count is 30 - 1 = 29.
TEST(CmoDaycountOrig, MethodTable) {
  struct Case {
    int32_t method, later, earlier, expected;
    const char *reason;
  };
  // Actual days are Gregorian calendar days; 2004 is a leap year.
  const Case cases[] = {
      {0, 20050701, 20050101, 180, "30360"},
      {1, 20050701, 20050101, 181, "ACTUAL360: actual days"},
      {2, 20040701, 20040101, 182, "ACTUAL365: actual days of a leap half-year"},
      {3, 20050101, 20040101, 366, "ACTUALACTUAL: actual days"},
      {4, 20050331, 20050131, 60, "30365: the deal's 30/360"},
      {5, 20050101, 20040101, 365, "ACTUALCY360: 29 February not counted"},
      {6, 20040301, 20040228, 1, "ACTUALCY365: 29 February not counted"},
      {1, 20050431, 20050401, 29, "a day beyond its month is lowered before actual counts"},
      {9, 20050331, 20050131, 60, "an unknown code counts 30/360"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cmo_daycount_orig(c.method, c.later, c.earlier), c.expected) << c.reason;
}

// A set override is used before the record, and with neither the count is 30360. A vector record
// picks its method by period. Only 30360 rounds to whole months: 28 February to 28 March counts 28
// and becomes 30, while 30365 keeps 28.
TEST(CmDaycount, OverrideVectorAndMonthRounding) {
  daycount act360;
  act360.method = DC_ACTUAL360;
  // Passed as an override over act360: 181 shows the record was used, since the 30360 fallback
  // would give 180.
  daycount unset;
  unset.method = DC_NOT_SET;
  daycount vec;
  vec.method = DC_VECTOR;
  // Index of the last entry, not the number of entries: period 5 uses entry 3, which is code 1,
  // actual days.
  vec.last = 3;
  vec.vector = {1, 0, 2, 1};
  daycount d30365;
  d30365.method = DC_30365;
  struct Case {
    const daycount *rec, *ovr;
    int32_t period, later, earlier, expected;
    const char *reason;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0, 20060228, 20050228, 360, "no record: 30360 rounds 358 up to 360"},
      {nullptr, nullptr, 0, 20050328, 20050228, 30, "28 February to 28 March is a month"},
      {nullptr, nullptr, 0, 20050327, 20050227, 30, "equal days below 28 are not rounded"},
      {&d30365, nullptr, 0, 20050328, 20050228, 28, "30365 does not round"},
      {nullptr, &act360, 0, 20050701, 20050101, 181, "a set override wins"},
      {&act360, &unset, 0, 20050701, 20050101, 181, "an unset override is passed over"},
      {&vec, nullptr, 2, 20040701, 20040101, 182, "vector entry of the period"},
      {&vec, nullptr, 5, 20050701, 20050101, 181, "beyond the last entry: the last one"},
      {&vec, nullptr, -1, 20050701, 20050101, 180, "a negative period counts 30360"},
      {&vec, nullptr, 1, 20050328, 20050228, 30, "a vector entry of 0 rounds too"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_daycount(c.rec, c.ovr, c.period, c.later, c.earlier), c.expected) << c.reason;
}

// The function gets the end of the period and its day count, so the start is found by going back:
// 62 days before 20040201 is 1 December 2003, which is why the accrual-begin row gives 365 and the
// accrual-end row 366.
TEST(CmoDaycountDenom, YearLengthsOfTheMethods) {
  TestDeal t;
  daycount rec;
  struct Case {
    uint8_t method, denom_method;
    int32_t end, days;
    double expected;
    const char *reason;
  };
  // In the two-year WAVG row, 366 days back from 20040701 is 1 July 2003: 184 days fall in 2003
  // and 182 in 2004, giving a year of about 365.5 days. Dividing the 366 days by it gives back the
  // sum of the two yearly fractions.
  const Case cases[] = {
      {DC_30360, 0, 20050701, 180, 360.0, "30360"},
      {DC_ACTUAL360, 0, 20050701, 181, 360.0, "ACTUAL360"},
      {DC_ACTUAL365, 0, 20040701, 182, 365.0, "ACTUAL365 in a leap year"},
      {DC_30365, 0, 20050701, 180, 365.0, "30365"},
      {DC_ACTUALCY360, 0, 20050701, 181, 360.0, "ACTUALCY360"},
      {DC_ACTUALCY365, 0, 20050701, 181, 365.0, "ACTUALCY365"},
      {DC_ACTUALACTUAL, DC_DENOM_WAVG, 20040701, 181, 366.0, "WAVG inside a leap year"},
      {DC_ACTUALACTUAL, DC_DENOM_WAVG, 20040701, 366, 366.0 / (184.0 / 365 + 182.0 / 366),
       "WAVG across two years: the day-weighted year length"},
      {DC_ACTUALACTUAL, DC_DENOM_ACCRUAL_END, 20040201, 62, 366.0, "end year 2004 is leap"},
      {DC_ACTUALACTUAL, DC_DENOM_ACCRUAL_BEGIN, 20040201, 62, 365.0, "start year 2003 is not"},
  };
  for (const Case &c : cases) {
    rec.method = c.method;
    // Set for every row, since the deal is shared and a value from an earlier row would otherwise
    // carry over.
    t.deal.conv.actualactual_denom_method = c.denom_method;
    EXPECT_DOUBLE_EQ(cmo_daycount_denom(&t.deal, &rec, nullptr, 0, c.end, c.days), c.expected)
        << c.reason;
  }
}

// ISDA actual/actual: 1 November 2003 to 1 May 2004 is 61/365 + 121/366 = 0.49772438 (ISDA,
// "EMU and market conventions: recent developments", 1998, the Actual/Actual (ISDA) example).
TEST(CmoFracTillNext, WavgActualActualIsTheIsdaFraction) {
  // The denominator method is not set here, so the ISDA value below depends on the one a new
  // TestDeal starts with.
  TestDeal t;
  daycount rec;
  rec.method = DC_ACTUALACTUAL;
  // The tolerance matches the eight decimals of the expected value.
  EXPECT_NEAR(cmo_frac_till_next(&t.deal, 20031101, 20040501, &rec, nullptr), 0.49772438, 1e-8);
  rec.method = DC_ACTUAL360;
  EXPECT_DOUBLE_EQ(cmo_frac_till_next(&t.deal, 20050101, 20050701, &rec, nullptr), 181.0 / 360);
  // With no record and no override the period counts as 30360: 180 / 360.
  EXPECT_DOUBLE_EQ(cmo_frac_till_next(&t.deal, 20050101, 20050701, nullptr, nullptr), 0.5);
}

// Each row makes the denominator lookup fail inside ocmo_entry and checks the return code and the
// full message. The number in brackets is the value refused: the method 9, the vector entry -999
// or the denominator method 3.
TEST(CmoDaycountDenom, BadMethodIsAnErrorOfTheDeal) {
  struct Case {
    uint8_t method, denom_method;
    const char *expected;
    const char *reason;
  };
  const Case cases[] = {
      {9, 0, "CMO_DAYCOUNT_DENOM: bad daycount_method (9)", "method beyond the table"},
      {DC_VECTOR, 0, "CMO_DAYCOUNT_DENOM: bad daycount_method (-999)",
       "a vector entry that is no method"},
      {DC_ACTUALACTUAL, 3, "CMO_DAYCOUNT_DENOM: bad daycount_method (3)",
       "an unknown actual/actual denominator method"},
  };
  for (const Case &c : cases) {
    // A new deal for each row, so a message left by an earlier failure cannot satisfy the check.
    TestDeal t;
    t.handle.ocmo_return_if_error = 1;
    t.deal.conv.actualactual_denom_method = c.denom_method;
    daycount rec;
    rec.method = c.method;
    // Read only in the DC_VECTOR row, where period 0 picks this entry.
    rec.vector = {-999};
    // The lambda returns nothing, so the failure is seen only through the code ocmo_entry returns
    // and the message kept in t.
    const int rc = ocmo_entry(&t.handle, "test",
                              [&] { cmo_daycount_denom(&t.deal, &rec, nullptr, 0, 20050701, 30); });
    EXPECT_EQ(rc, CMO_JUMP_RUNTIME) << c.reason;
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
  }
}

} // namespace
