// Tests of the integer date layouts and the century rule, month and calendar-day arithmetic,
// validity checks, the text date reader with its refusal message, and today's date (with a
// clock time beyond 2070, which must keep its four-digit year).
#include "util/calendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/date_layouts.h"
#include "util/serial_days.h"

namespace {

// Drives the date functions through tables of literal cases, with a reason in nearly all of them
// that is printed when the row fails. Dates travel as plain int32_t values and 0 stands for "no
// date", so overflow and refusal are checked as an ordinary result. Where two routes lead to one
// answer, the tests hold them against each other: the division formula against month arithmetic,
// and the month walk against serial addition. The text reader is tested through two error
// callbacks, one that throws and counts its calls and one that returns and records messages in a
// global list, which has to be cleared before use.
TEST(Calendar, DateConvertLayouts) {
  // An integer drops leading zeros, so a layout's fields are found by position from the right: 15
  // March 2005 in mmyydd is 030515, held as 30515, and its yy form is just 5. DATE_SERIAL is
  // accepted as input only. A bad code on either side gives 0, the same answer as a value that is
  // no date.
  struct Case {
    int32_t value, from, to, expected;
    const char *reason;
  } cases[] = {
      // Every output layout of 15 March 2005.
      {20050315, DATE_YYYYMMDD, DATE_MMYYDD, 30515, "mmyydd"},
      {20050315, DATE_YYYYMMDD, DATE_YYYYMMDD, 20050315, "yyyymmdd"},
      {20050315, DATE_YYYYMMDD, DATE_MMYY, 305, "mmyy"},
      {20050315, DATE_YYYYMMDD, DATE_MMDDYY, 31505, "mmddyy"},
      {20050315, DATE_YYYYMMDD, DATE_YYMM, 503, "yymm"},
      {20050315, DATE_YYYYMMDD, DATE_MMDDYYYY, 3152005, "mmddyyyy"},
      {20050315, DATE_YYYYMMDD, DATE_YYYY, 2005, "yyyy"},
      {20050315, DATE_YYYYMMDD, DATE_YY, 5, "yy"},
      {20050315, DATE_YYYYMMDD, DATE_YYYYMM, 200503, "yyyymm"},
      {20050315, DATE_YYYYMMDD, DATE_YYMMDD, 50315, "yymmdd"},
      {20050315, DATE_YYYYMMDD, DATE_MMYYYY, 32005, "mmyyyy"},
      // Every input layout back to yyyymmdd; missing days and months are 1.
      {30515, DATE_MMYYDD, DATE_YYYYMMDD, 20050315, "mmyydd"},
      {305, DATE_MMYY, DATE_YYYYMMDD, 20050301, "mmyy: day 1"},
      {31505, DATE_MMDDYY, DATE_YYYYMMDD, 20050315, "mmddyy"},
      {503, DATE_YYMM, DATE_YYYYMMDD, 20050301, "yymm: day 1"},
      {3152005, DATE_MMDDYYYY, DATE_YYYYMMDD, 20050315, "mmddyyyy"},
      {2005, DATE_YYYY, DATE_YYYYMMDD, 20050101, "yyyy: 1 January"},
      {5, DATE_YY, DATE_YYYYMMDD, 20050101, "yy: 1 January"},
      {200503, DATE_YYYYMM, DATE_YYYYMMDD, 20050301, "yyyymm"},
      {50315, DATE_YYMMDD, DATE_YYYYMMDD, 20050315, "yymmdd"},
      {32005, DATE_MMYYYY, DATE_YYYYMMDD, 20050301, "mmyyyy"},
      {1, DATE_SERIAL, DATE_YYYYMMDD, 19000101, "serial 1 is 1 January 1900"},
      {36525, DATE_SERIAL, DATE_MMDDYY, 10100, "serial of 1 January 2000"},
      // The century rule on two-digit years.
      {700101, DATE_YYMMDD, DATE_YYYYMMDD, 20700101, "70 is 2070"},
      {710101, DATE_YYMMDD, DATE_YYYYMMDD, 19710101, "71 is 1971"},
      {9912, DATE_YYMM, DATE_YYYYMM, 199912, "99 is 1999"},
      {1200, DATE_MMYY, DATE_YYYY, 2000, "00 is 2000"},
      {71, DATE_YY, DATE_YYYY, 1971, "the whole input is the two-digit year"},
      {19710101, DATE_YYYYMMDD, DATE_YYMM, 7101, "a four-digit year keeps its century"},
      {21050101, DATE_YYYYMMDD, DATE_YYYYMMDD, 21050101, "even beyond the rule's range"},
      // Codes out of range.
      {20050315, DATE_YYYYMMDD, DATE_SERIAL, 0, "the serial is no output layout"},
      {20050315, 0, DATE_YYYYMMDD, 0, "input code 0"},
      {20050315, 13, DATE_YYYYMMDD, 0, "input code 13"},
      {20050315, DATE_YYYYMMDD, 0, 0, "output code 0"},
      // Values that are no dates of their layout.
      {-2147483647, DATE_MMYYDD, DATE_MMDDYYYY, 0, "pieces compose past 32 bits: no date"},
      {INT32_MAX, DATE_SERIAL, DATE_YYYYMMDD, 0, "a serial in a year no yyyymmdd holds"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run shows all failing rows; value and
  // codes are printed because several rows share a reason.
  for (const Case &c : cases)
    EXPECT_EQ(orvexsys_date_convert(c.value, c.from, c.to), c.expected)
        << c.value << " " << c.from << "->" << c.to << ": " << c.reason;
}

TEST(Calendar, UpdateMonthsAndMonthCounts) {
  // The calls sit in the initializer, so they have all run before the first comparison. The month
  // count is year x 12 + (month - 1): 503 is March 2005, 2005 x 12 + 2 = 24062, and going back
  // 24062 / 12 = 2005, remainder 2, is March again. The century rule also explains -1199: 7101 is
  // 1971 x 12 = 23652 and 7012 is 2070 x 12 + 11 = 24851.
  struct Case {
    int32_t got, expected;
    const char *reason;
  } cases[] = {
      {conv_yymm_to_yyyymmdd(503), 20050301, "first of the month"},
      {conv_yymm_to_yyyymmdd(9912), 19991201, "century rule"},
      {conv_yyyymmdd_to_yymm(20050315), 503, "day dropped"},
      {conv_yyyymmdd_to_yymm(19991231), 9912, "two-digit year"},
      {conv_y_m_d_to_yyyymmdd(5, 3, 15), 20050315, "two-digit year widened"},
      {conv_y_m_d_to_yyyymmdd(85, 3, 15), 19850315, "two-digit year widened to 19xx"},
      {conv_y_m_d_to_yyyymmdd(2085, 3, 15), 20850315, "four-digit year kept"},
      {orvexsys_yymm_addmo(412, 1), 501, "into the next year"},
      {orvexsys_yymm_addmo(501, -1), 412, "into the last year"},
      {orvexsys_yymm_addmo(7012, 1), 7101, "2070 + 1 month: 7101, read back as 1971"},
      {orvexsys_yymm_addmo(503, 24), 703, "two years"},
      {orvexsys_yymm_diff(501, 412), 1, "one month across the year end"},
      {orvexsys_yymm_diff(412, 501), -1, "negative"},
      {orvexsys_yymm_diff(7101, 7012), -1199, "1971 lies before 2070 under the century rule"},
      {month_calc_yymm(503), 24062, "2005 x 12 + 2"},
      {month_calc(305), 24062, "mmyy"},
      {month_calc_mmddyy(31505), 24062, "mmddyy, day dropped"},
      {yyyymmdd_calc(20050315), 24062, "yyyymmdd, day dropped"},
      {month_calc_yymm(9912), 1999 * 12 + 11, "century rule"},
      {conv_yyyymmdd(24062), 20050301, "back to the first of the month"},
      {conv_mon_yymm(24062), 503, "back to yymm"},
      {conv_mon_yymm(1999 * 12 + 11), 9912, "yymm of 1999"},
      {month_calc_yymm(503) - month_calc_yymm(412), 3, "counts subtract to months"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.reason;
}

TEST(Calendar, AddAndDiffMonths) {
  // Only the year and month move, and the day is carried over even where the new month lacks it.
  // For 20050315 and -27: 24062 - 27 = 24035, which is 2002 x 12 + 11, hence 20021215. The row for
  // 2147481231 is December of year 214748; one month later would be 2147490131, above INT32_MAX,
  // so the answer is 0.
  struct Case {
    int32_t date, months, expected;
    const char *reason;
  } add_cases[] = {
      {20051231, 1, 20060131, "into the next year"},
      {20050131, -1, 20041231, "into the last year"},
      {20050131, 1, 20050231, "the day never changes"},
      {20050315, -27, 20021215, "several years back"},
      {20050315, 0, 20050315, "no move"},
      {20050315, 120, 20150315, "ten years"},
      {20050331, 1, 20050431, "the 31st into a 30-day month"},
      {2147481231, 1, 0, "past the largest yyyymmdd integer: no date"},
      {20050115, 1200000, 1020050115, "100,000 years on"},
      {20050115, INT32_MAX, 0, "a count of months no yyyymmdd integer reaches: no date"},
      {20050115, INT32_MIN, 0, "and back"},
  };
  for (const Case &c : add_cases)
    EXPECT_EQ(addmo_yyyymmdd(c.date, c.months), c.expected) << c.reason;

  // The last two rows are no calendar dates: INT32_MAX splits into year 214748 and month 36,
  // INT32_MIN into the negatives. Plain month arithmetic would give 12 x 429496 + 72 = 5154024,
  // one less than expected here, so these rows pin the division formula's own figure and have to
  // change if the formula is replaced.
  struct DiffCase {
    int32_t a, b, expected;
    const char *reason;
  } diff_cases[] = {
      {20050301, 20050228, 1, "a day apart, a month apart"},
      {20050331, 20050301, 0, "days ignored"},
      {20041231, 20050101, -1, "negative across the year end"},
      {20070101, 20041231, 25, "several years"},
      {20050101, 20050101, 0, "same date"},
      {INT32_MAX, INT32_MIN, 5154025, "ends of the type: the formula's sums do not overflow"},
      {INT32_MIN, INT32_MAX, -5154025, "ends of the type, reversed"},
  };
  for (const DiffCase &c : diff_cases)
    EXPECT_EQ(modiff_yyyymmdd(c.a, c.b), c.expected) << c.reason;
}

// The division formula of modiff_yyyymmdd equals 12 x year difference + month difference for
// every pair of month starts and ends over several decades, in both directions.
TEST(Calendar, ModiffEqualsMonthArithmetic) {
  // 18 years x 12 months x 4 days make 864 dates. Day 31 is added to short months as well, since
  // the difference must ignore the day whether or not it exists.
  std::vector<int32_t> dates;
  for (int32_t y = 1995; y <= 2012; ++y)
    for (int32_t m = 1; m <= 12; ++m)
      for (int32_t d : {1, 15, 28, 31}) dates.push_back(y * 10000 + m * 100 + d);
  for (int32_t a : dates)
    for (int32_t b : dates) {
      // Worked out from the separate fields, independently of the formula under test: 20070101
      // against 20041231 gives 12 x 3 + (1 - 12) = 25.
      int32_t expected = 12 * (a / 10000 - b / 10000) + (a / 100 % 100 - b / 100 % 100);
      // ASSERT stops at the first bad pair; with 746,496 pairs, EXPECT could flood the log.
      ASSERT_EQ(modiff_yyyymmdd(a, b), expected) << a << " " << b;
    }
}

TEST(Calendar, CalendarDays) {
  // One row tests three functions: date + days by serial number, the difference back from expected
  // to date, and the same step by the month walk. A new row therefore needs real calendar dates at
  // both ends.
  struct Case {
    int32_t date, days, expected;
    const char *reason;
  } cases[] = {
      {20050301, -1, 20050228, "common February"},
      {20040301, -1, 20040229, "leap February"},
      {20051231, 1, 20060101, "year end"},
      {20050301, -2, 20050227, "two days back"},
      {20050101, 365, 20060101, "a common year"},
      {20000101, 366, 20010101, "a leap year"},
      {19000228, 1, 19000301, "1900 has no 29 February"},
      {20050115, 0, 20050115, "no move"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(add_yyyymmdd_cal(c.date, c.days), c.expected) << c.reason;
    // The difference is first argument minus second, so the result goes first: 20050228 against
    // 20050301 is -1, the days of that row.
    EXPECT_EQ(days_diff_yyyymmdd(c.expected, c.date), c.days) << c.reason;
    int32_t y = c.date / 10000, m = c.date / 100 % 100, d = c.date % 100;
    // The walk changes the three fields in place, so they are split off afresh for each row and
    // packed again for the comparison.
    add_yyyy_mm_dd_cal(&y, &m, &d, c.days);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.expected) << "month walk: " << c.reason;
  }
}

// Results that no yyyymmdd integer can hold come back as 0 (no date) rather than a wrapped
// value that would pass for another date.
TEST(Calendar, ResultsPastTheLargestDateAreNoDate) {
  // About a thousand million days is some 2.9 million years, while the last year an int32_t
  // yyyymmdd can hold is 214748.
  EXPECT_EQ(add_yyyymmdd_cal(20050101, INT32_MAX / 2), 0);
  EXPECT_EQ(add_yyyymmdd_cal(20050101, 365), 20060101);
  EXPECT_EQ(add_yyyymmdd_cal(20050131, INT32_MAX), 0) << "the serial sum passes 32 bits";
  // The month walk takes a count of any size, and agrees with the serial addition.
  int32_t y = 2004, m = 2, d = 29;
  // 40,000,000 days is roughly 109,500 years, which still fits in a yyyymmdd integer, so both
  // routes can be compared in full.
  add_yyyy_mm_dd_cal(&y, &m, &d, 40000000);
  EXPECT_EQ(y * 10000 + m * 100 + d, add_yyyymmdd_cal(20040229, 40000000));
  // The fields hold the result of the previous walk and must be set again.
  y = 2005, m = 1, d = 31;
  // This lands millions of years ahead, where y * 10000 would itself overflow int32_t. Only the
  // month and day ranges are therefore checked, and the fields are not packed.
  add_yyyy_mm_dd_cal(&y, &m, &d, INT32_MAX);
  EXPECT_TRUE(m >= 1 && m <= 12 && d >= 1 && d <= 31) << "the largest count, no overflow";
  EXPECT_EQ(conv_julian_to_yyyymmdd(INT32_MIN), 0);
  // As a month count INT32_MAX is year 178956970, far past what the packed form can hold.
  EXPECT_EQ(conv_yyyymmdd(INT32_MAX), 0);
  EXPECT_EQ(conv_yyyymmdd(2005 * 12 + 2), 20050301);
  EXPECT_EQ(conv_y_m_d_to_yyyymmdd(INT32_MIN, 1, 1), 0);
  EXPECT_EQ(conv_y_m_d_to_yyyymmdd(5, 3, 1), 20050301);
  // The update-file month keeps its four digits for any count.
  EXPECT_EQ(conv_mon_yymm(INT32_MAX), (int64_t{INT32_MAX} / 12 * 100 + INT32_MAX % 12 + 1) % 10000);
}

// The month walk agrees with the serial-number addition for steps in both directions from
// every day of a leap and a common year.
TEST(Calendar, MonthWalkAgreesWithSerialAddition) {
  // Stepping with add_yyyymmdd_cal visits real dates only; adding 1 to the integer would run
  // through values such as 20031232. The offsets straddle the month lengths 28, 29 and 31 and also
  // cross whole years in both directions.
  for (int32_t start = add_yyyymmdd_cal(20031201, 0); start < 20051231;
       start = add_yyyymmdd_cal(start, 1))
    for (int32_t n : {-400, -61, -29, -1, 1, 28, 29, 31, 365, 700}) {
      int32_t y = start / 10000, m = start / 100 % 100, d = start % 100;
      add_yyyy_mm_dd_cal(&y, &m, &d, n);
      ASSERT_EQ(y * 10000 + m * 100 + d, add_yyyymmdd_cal(start, n)) << start << " " << n;
    }
}

// A month outside 1 to 12 has no length; the walk steps out of it into the calendar instead of
// looping or reading past the month table.
TEST(Calendar, MonthWalkLeavesMonthsOutsideTheYear) {
  // Year, month and day are separate columns because the walk takes them so. If the odd month
  // counts as zero days long, the results follow: 30 + 5 = 35 carried into January 2006, less its
  // 31 days, is 4 February; 1 - 5 = -4 carried back to December 2004, plus 31, is the 27th.
  struct Case {
    int32_t year, month, day, days, expected;
    const char *reason;
  } cases[] = {
      {2005, 13, 30, 5, 20060204, "month 13 steps to January of the next year"},
      {2005, 0, 1, -5, 20041227, "month 0 steps back to December of the last year"},
  };
  for (const Case &c : cases) {
    int32_t y = c.year, m = c.month, d = c.day;
    add_yyyy_mm_dd_cal(&y, &m, &d, c.days);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.expected) << c.reason;
  }
}

TEST(Calendar, MakeValid) {
  // Only a day past the end of its month is lowered; the two special values 0 and 99999999 must
  // come through unchanged.
  struct Case {
    int32_t date, expected;
    const char *reason;
  } cases[] = {
      {20050231, 20050228, "February of a common year"},
      {20040230, 20040229, "February of a leap year"},
      {20050428, 20050428, "unchanged"},
      {20050431, 20050430, "30-day month"},
      {20050131, 20050131, "31-day month"},
      {0, 0, "no date stays no date"},
      {99999999, 99999999, "the open end stays open"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(conv_to_valid_yyyymmdd(c.date), c.expected) << c.reason;
    // The field version has to recognise the special values in pieces: 99999999 arrives as year
    // 9999, month 99, day 99 and must not be cut to a month's length.
    int32_t y = c.date / 10000, m = c.date / 100 % 100, d = c.date % 100;
    conv_yyyy_mm_dd_to_valid_yyyy_mm_dd(&y, &m, &d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.expected) << "fields: " << c.reason;
  }
}

TEST(Calendar, Validity) {
  // The three checks grow stricter from left to right: in these rows a date that passes one also
  // passes those before it. Format wants a year from 1900, or one of the two special values; valid
  // narrows the years to 1970 to 2199 and drops the special values; with_31 also refuses day 31 in
  // a month without one, yet still lets 30 February through.
  struct Case {
    int32_t date, format, valid, with_31;
    const char *reason;
  } cases[] = {
      {0, 1, 0, 0, "no date is a valid format only"},
      {99999999, 1, 0, 0, "open end is a valid format only"},
      {20050315, 1, 1, 1, "ordinary date"},
      {20050230, 1, 1, 1, "30 February passes: days are not checked against February"},
      {20050431, 1, 1, 0, "31 April refused only with 31"},
      {20050231, 1, 1, 0, "31 February refused only with 31"},
      {20051131, 1, 1, 0, "31 November"},
      {20050731, 1, 1, 1, "31 July"},
      {19691231, 1, 0, 0, "before 1970"},
      {19000101, 1, 0, 0, "format from 1900"},
      {18991231, 0, 0, 0, "before 1900"},
      {21991231, 1, 1, 1, "last valid year"},
      {22000101, 1, 0, 0, "after 2199"},
      {20051301, 0, 0, 0, "month 13"},
      {20050300, 0, 0, 0, "day 0"},
      {20050332, 0, 0, 0, "day 32"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(valid_yyyymmdd_format(c.date), c.format) << c.reason;
    EXPECT_EQ(valid_yyyymmdd(c.date), c.valid) << c.reason;
    EXPECT_EQ(valid_yyyymmdd_with_31(c.date), c.with_31) << c.reason;
  }
}

// The engine's error functions do not return; this one throws like the error shell's.
struct CdateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The argument must point to an int counter. It is raised before the throw, because nothing after
// the throw would run.
void throwing_errfcn(void *arg, const char *message) {
  ++*static_cast<int *>(arg);
  throw CdateError(message);
}

// Global because the callback that fills it ignores its argument. The texts are copied into
// strings so that they can be checked once the reader has returned.
std::vector<std::string> returned_messages;
void returning_errfcn(void *, const char *message) { returned_messages.emplace_back(message); }

TEST(Calendar, CdateReads) {
  // Month names are read in any case, and a leading dash is skipped rather than taken as a minus
  // sign. Days are checked only up to 31, so 31-FEB-2005 is accepted.
  struct Case {
    const char *text;
    int32_t expected;
  } cases[] = {
      {"05-JAN-2005", 20050105}, {"5-jan-2005", 20050105}, {"31-FEB-2005", 20050231},
      {"1-Dec-1900", 19001201},  {"15-jUl-3000", 30000715}, {"-5-JAN-2005", 20050105},
      {"1-JAN-2005-", 20050101}, // a dash at the very end gives no fourth token
  };
  // One counter serves the whole table, as no row may report an error. A wrongly refused text
  // throws out of the loop and ends the test there.
  int calls = 0;
  for (const Case &c : cases)
    EXPECT_EQ(orvexsys_cdate(c.text, throwing_errfcn, &calls), c.expected) << c.text;
  EXPECT_EQ(calls, 0);
}

TEST(Calendar, CdateRefusals) {
  // The message quotes at most the first 11 characters, the length of "05-JAN-2005", and a null
  // text is reported like an empty one.
  struct Case {
    const char *text;
    const char *message;
    const char *reason;
  } cases[] = {
      {"05-JAN-05", "Bad CDATE string: 05-JAN-05", "two-digit year"},
      {"05-JAN-1899", "Bad CDATE string: 05-JAN-1899", "year before 1900"},
      {"05-JAN-3001", "Bad CDATE string: 05-JAN-3001", "year after 3000"},
      {"005-JANUARY-2005", "Bad CDATE string: 005-JANUARY", "too long: cut at 11 characters"},
      {"32-JAN-2005", "Bad CDATE string: 32-JAN-2005", "day 32"},
      {"0-JAN-2005", "Bad CDATE string: 0-JAN-2005", "day 0"},
      {"99999999999", "Bad CDATE string: 99999999999", "a day of eleven digits"},
      {"5a-JAN-2005", "Bad CDATE string: 5a-JAN-2005", "day not all digits"},
      {"5-JANU-2005", "Bad CDATE string: 5-JANU-2005", "month not an abbreviation"},
      {"05--2005", "Bad CDATE string: 05--2005", "empty month"},
      {"05-JAN-20x5", "Bad CDATE string: 05-JAN-20x5", "year not all digits"},
      {"05-JAN", "Bad CDATE string: 05-JAN", "no year"},
      {"1-JAN-2005-1", "Bad CDATE string: 1-JAN-2005-", "a fourth token cannot fit in 11"},
      {"", "Bad CDATE string: ", "empty text"},
      {nullptr, "Bad CDATE string: ", "no text"},
  };
  for (const Case &c : cases) {
    // Fresh for each row, so the check after the handler proves that a text is reported exactly
    // once.
    int calls = 0;
    try {
      orvexsys_cdate(c.text, throwing_errfcn, &calls);
      // Reached only if the reader returned, which means that neither the text was refused nor the
      // callback threw.
      ADD_FAILURE() << "accepted: " << c.reason;
    } catch (const CdateError &e) {
      EXPECT_STREQ(e.what(), c.message) << c.reason;
    }
    EXPECT_EQ(calls, 1) << c.reason;
  }
}

// An error function that returns leaves the caller with no date, not with a date of garbage.
TEST(Calendar, CdateWithReturningErrorFunction) {
  // The list outlives a test, so messages left from an earlier run in the same process would spoil
  // the count.
  returned_messages.clear();
  EXPECT_EQ(orvexsys_cdate("99-XYZ-2005", returning_errfcn, nullptr), 0);
  // ASSERT, because the next line reads element 0 and must not run on an empty list.
  ASSERT_EQ(returned_messages.size(), 1u);
  EXPECT_EQ(returned_messages[0], "Bad CDATE string: 99-XYZ-2005");
  EXPECT_EQ(orvexsys_cdate("99-XYZ-2005", nullptr, nullptr), 0) << "no error function at all";
}

// std::tm counts years from 1900 and months from 0, so 15 June 2071 is stored as 171, 5, 15. Noon
// keeps a clock shift of an hour from changing the date, and tm_isdst = -1 leaves it to mktime to
// find out whether summer time applies.
std::time_t local_time(int year, int month, int day) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The clock's four-digit year is used as it is: a date after 2070 stays in its own century
// instead of passing through the two-digit century rule (which would make 2071 into 1971).
TEST(Calendar, TodayKeepsTheClocksCentury) {
  struct Case {
    int year, month, day;
  } cases[] = {{2071, 6, 15}, {2099, 12, 31}, {2026, 1, 1}, {1999, 7, 4}, {2070, 2, 28}};
  for (const Case &c : cases) {
    int32_t m = 0, d = 0, y = 0;
    // The outputs come in the order month, day, year; all three are int32_t pointers, so a swapped
    // pair would still compile.
    time_use_at(local_time(c.year, c.month, c.day), &m, &d, &y);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
  }
}

TEST(Calendar, TodayIsTheCurrentLocalDate) {
  // Taken before today_yyyymmdd reads the clock, so that today can be the same date or the next
  // one, but not an earlier one.
  std::time_t now = std::time(nullptr);
  int32_t m, d, y;
  time_use_at(now, &m, &d, &y);
  int32_t today = today_yyyymmdd();
  // A run across midnight may see the next day.
  int32_t expected = y * 10000 + m * 100 + d;
  EXPECT_TRUE(today == expected || today == add_yyyymmdd_cal(expected, 1)) << today;
  EXPECT_EQ(valid_yyyymmdd(today), 1);
}

} // namespace
