// Tests of the day counts of every basis code, against published examples of the market
// conventions the codes are and against the engine's own rules where a code differs from them;
// of year lengths, year fractions, coupon lengths, the 31st fix, the counted-day search and the
// unit conversion.
#include "util/daycount.h"

#include <gtest/gtest.h>

#include "util/serial_days.h"

namespace {

struct Mdy {
  int32_t month, day, year;
};

struct DiffCase {
  Mdy from, to;
  int32_t basis, expected;
  const char *reason;
};

void expect_daydiffs(const DiffCase *cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const DiffCase &c = cases[i];
    EXPECT_EQ(orvex_daydiff(c.from.month, c.from.day, c.from.year, c.to.month, c.to.day,
                            c.to.year, c.basis),
              c.expected)
        << "basis " << c.basis << ": " << c.reason;
  }
}

// Code 4 is 30E/360 (ISDA 2006 Definitions, Section 4.16(g), "30E/360", "Eurobond Basis").
// Source of the values: ISDA, "30/360 Day Count Conventions" (2006 Definitions worked examples,
// examples 1 to 3), the table also used by QuantLib's Eurobond-basis tests.
TEST(DayCount, EurobondBasisMatchesIsdaExamples) {
  const DiffCase cases[] = {
      // Example 1: no end of February involved.
      {{8, 20, 2006}, {2, 20, 2007}, 4, 180, "ISDA 30E/360 ex. 1"},
      {{2, 20, 2007}, {8, 20, 2007}, 4, 180, "ISDA 30E/360 ex. 1"},
      {{8, 20, 2008}, {2, 20, 2009}, 4, 180, "ISDA 30E/360 ex. 1"},
      // Example 2: periods with ends of February.
      {{2, 28, 2006}, {8, 31, 2006}, 4, 182, "ISDA 30E/360 ex. 2"},
      {{8, 31, 2006}, {2, 28, 2007}, 4, 178, "ISDA 30E/360 ex. 2"},
      {{2, 28, 2007}, {8, 31, 2007}, 4, 182, "ISDA 30E/360 ex. 2"},
      {{8, 31, 2007}, {2, 29, 2008}, 4, 179, "ISDA 30E/360 ex. 2"},
      {{2, 29, 2008}, {8, 31, 2008}, 4, 181, "ISDA 30E/360 ex. 2"},
      {{8, 31, 2008}, {2, 28, 2009}, 4, 178, "ISDA 30E/360 ex. 2"},
      {{2, 28, 2011}, {8, 31, 2011}, 4, 182, "ISDA 30E/360 ex. 2"},
      {{8, 31, 2011}, {2, 29, 2012}, 4, 179, "ISDA 30E/360 ex. 2"},
      // Example 3: miscellaneous.
      {{1, 31, 2006}, {2, 28, 2006}, 4, 28, "ISDA 30E/360 ex. 3"},
      {{1, 30, 2006}, {2, 28, 2006}, 4, 28, "ISDA 30E/360 ex. 3"},
      {{2, 28, 2006}, {3, 3, 2006}, 4, 5, "ISDA 30E/360 ex. 3"},
      {{2, 14, 2006}, {2, 28, 2006}, 4, 14, "ISDA 30E/360 ex. 3"},
      {{9, 30, 2006}, {10, 31, 2006}, 4, 30, "ISDA 30E/360 ex. 3"},
      {{10, 31, 2006}, {11, 28, 2006}, 4, 28, "ISDA 30E/360 ex. 3"},
      {{8, 31, 2007}, {2, 28, 2008}, 4, 178, "ISDA 30E/360 ex. 3"},
      {{2, 28, 2008}, {8, 28, 2008}, 4, 180, "ISDA 30E/360 ex. 3"},
      {{2, 28, 2008}, {8, 30, 2008}, 4, 182, "ISDA 30E/360 ex. 3"},
      {{2, 28, 2008}, {8, 31, 2008}, 4, 182, "ISDA 30E/360 ex. 3"},
      {{2, 26, 2007}, {2, 28, 2008}, 4, 362, "ISDA 30E/360 ex. 3"},
      {{2, 26, 2007}, {2, 29, 2008}, 4, 363, "ISDA 30E/360 ex. 3"},
      {{2, 29, 2008}, {2, 28, 2009}, 4, 359, "ISDA 30E/360 ex. 3"},
      {{2, 28, 2008}, {3, 30, 2008}, 4, 32, "ISDA 30E/360 ex. 3"},
      {{2, 28, 2008}, {3, 31, 2008}, 4, 32, "ISDA 30E/360 ex. 3"},
      // The 30/360 definitions' well-known pair.
      {{1, 31, 2007}, {2, 28, 2007}, 4, 28, "30E/360 worked example"},
      {{2, 28, 2007}, {3, 31, 2007}, 4, 32, "30E/360 worked example: February end not moved"},
      // Codes 5 and 6 count as code 4.
      {{2, 28, 2008}, {3, 31, 2008}, 5, 32, "as code 4"},
      {{2, 28, 2008}, {3, 31, 2008}, 6, 32, "as code 4"},
  };
  expect_daydiffs(cases, std::size(cases));
}

// Code 1 is the 30/360 of US mortgage securities (SIFMA 30/360, also "30U/360" or bond basis
// with the end-of-month rule). Where no February end starts the period it counts as the ISDA
// 2006 30/360 bond basis (Section 4.16(f)); the values are ISDA's "30/360 Day Count
// Conventions" examples for the bond basis.
TEST(DayCount, UsThirty360MatchesIsdaBondBasisOffFebruaryEnds) {
  const DiffCase cases[] = {
      {{8, 20, 2006}, {2, 20, 2007}, 1, 180, "ISDA 30/360 ex. 1"},
      {{2, 20, 2008}, {8, 20, 2008}, 1, 180, "ISDA 30/360 ex. 1"},
      {{8, 31, 2006}, {2, 28, 2007}, 1, 178, "ISDA 30/360 ex. 2"},
      {{8, 31, 2007}, {2, 29, 2008}, 1, 179, "ISDA 30/360 ex. 2"},
      {{8, 31, 2008}, {2, 28, 2009}, 1, 178, "ISDA 30/360 ex. 2"},
      {{1, 31, 2006}, {2, 28, 2006}, 1, 28, "ISDA 30/360 ex. 3"},
      {{1, 30, 2006}, {2, 28, 2006}, 1, 28, "ISDA 30/360 ex. 3"},
      {{2, 14, 2006}, {2, 28, 2006}, 1, 14, "ISDA 30/360 ex. 3"},
      {{9, 30, 2006}, {10, 31, 2006}, 1, 30, "ISDA 30/360 ex. 3: D2 31 after D1 30"},
      {{10, 31, 2006}, {11, 28, 2006}, 1, 28, "ISDA 30/360 ex. 3"},
      {{8, 31, 2007}, {2, 28, 2008}, 1, 178, "ISDA 30/360 ex. 3"},
      {{2, 28, 2008}, {8, 28, 2008}, 1, 180, "ISDA 30/360 ex. 3 (28 Feb 2008 is no Feb end)"},
      {{2, 28, 2008}, {8, 30, 2008}, 1, 182, "ISDA 30/360 ex. 3"},
      {{2, 28, 2008}, {8, 31, 2008}, 1, 183, "ISDA 30/360 ex. 3: D2 31 kept after D1 28"},
      {{2, 26, 2007}, {2, 28, 2008}, 1, 362, "ISDA 30/360 ex. 3"},
      {{2, 26, 2007}, {2, 29, 2008}, 1, 363, "ISDA 30/360 ex. 3"},
      {{2, 28, 2008}, {3, 30, 2008}, 1, 32, "ISDA 30/360 ex. 3"},
      {{2, 28, 2008}, {3, 31, 2008}, 1, 33, "ISDA 30/360 ex. 3"},
      {{1, 31, 2007}, {2, 28, 2007}, 1, 28, "30/360 US worked example"},
      {{1, 15, 2005}, {3, 31, 2005}, 1, 76, "D2 31 kept after D1 15"},
      // Codes 2 and 3 count as code 1.
      {{2, 28, 2008}, {3, 31, 2008}, 2, 33, "as code 1"},
      {{2, 28, 2008}, {3, 31, 2008}, 3, 33, "as code 1"},
  };
  expect_daydiffs(cases, std::size(cases));
}

// Where D1 is a February end, code 1 follows the SIFMA end-of-February rules (D1 becomes 30;
// both February ends make D2 30 too) and departs from the ISDA bond basis, whose value for the
// same period is given in each reason.
TEST(DayCount, UsThirty360FebruaryEndRules) {
  const DiffCase cases[] = {
      {{2, 28, 2006}, {8, 31, 2006}, 1, 180, "ISDA bond basis 183"},
      {{2, 28, 2007}, {8, 31, 2007}, 1, 180, "ISDA bond basis 183"},
      {{2, 29, 2008}, {8, 31, 2008}, 1, 180, "ISDA bond basis 182"},
      {{2, 28, 2006}, {3, 3, 2006}, 1, 3, "ISDA bond basis 5"},
      {{2, 29, 2008}, {2, 28, 2009}, 1, 360, "both February ends; ISDA bond basis 359"},
      {{2, 28, 2005}, {3, 31, 2005}, 1, 30, "February end, then D2 31 after D1 30"},
      {{2, 28, 2005}, {2, 28, 2006}, 1, 360, "both February ends"},
      {{2, 28, 2004}, {3, 31, 2004}, 1, 33, "28 February 2004 is no February end"},
      {{2, 30, 2005}, {3, 31, 2005}, 1, 30, "a day given past February's end is a February end"},
  };
  expect_daydiffs(cases, std::size(cases));
}

// Actual codes count calendar days: ISDA 2006 Section 4.16(e) actual/360 (code 7), 4.16(d)
// actual/365 (fixed) (code 8); 9, 12 and 14 count the same days with other years. The period is
// the one of ISDA's "The Actual/Actual Day Count Fraction" (1998) example: 1 November 2003 to
// 15 May 2004, 196 days.
TEST(DayCount, ActualCodes) {
  const DiffCase cases[] = {
      {{11, 1, 2003}, {5, 15, 2004}, 7, 196, "ISDA 1998 example period"},
      {{11, 1, 2003}, {5, 15, 2004}, 8, 196, "ISDA 1998 example period"},
      {{11, 1, 2003}, {5, 15, 2004}, 9, 196, "ISDA 1998 example period"},
      {{11, 1, 2003}, {5, 15, 2004}, 12, 196, "ISDA 1998 example period"},
      {{11, 1, 2003}, {5, 15, 2004}, 14, 196, "ISDA 1998 example period"},
      {{11, 1, 2003}, {5, 15, 2004}, 11, 195, "29 February 2004 is not counted"},
      {{1, 1, 2005}, {1, 1, 2006}, 7, 365, "a common year"},
      {{1, 1, 2000}, {1, 1, 2001}, 8, 366, "a leap year"},
      {{5, 15, 2004}, {11, 1, 2003}, 7, -196, "not reordered: a negative count"},
      {{2, 1, 2004}, {3, 1, 2004}, 11, 28, "leap day after the start and before the end"},
      {{2, 29, 2004}, {3, 1, 2004}, 11, 1, "the start's own leap day is not after it"},
      {{2, 28, 2004}, {2, 29, 2004}, 11, 0, "a period ending on the leap day loses it"},
      {{1, 1, 2000}, {1, 1, 2009}, 11, 3285, "three leap days in nine years"},
      {{3, 1, 2004}, {2, 1, 2004}, 11, -28, "reversed: the leap day leaves with the sign"},
  };
  expect_daydiffs(cases, std::size(cases));
}

// The engine's own 30-day codes 10, 13 and 15 and the unsupported codes.
TEST(DayCount, OtherThirtyCodesAndUnsupported) {
  const DiffCase cases[] = {
      // 10: 30E+/360: a D2 of 31 rolls to the 1st of the next month.
      {{1, 31, 2005}, {3, 31, 2005}, 10, 61, "D1 30, D2 rolled to 1 April"},
      {{1, 30, 2005}, {1, 31, 2005}, 10, 1, "the 31st counts as a day"},
      {{12, 15, 2005}, {12, 31, 2005}, 10, 16, "rolled into month 13: the formula carries it"},
      // 13: from the 1st to a month end counts whole months.
      {{2, 1, 2005}, {2, 28, 2005}, 13, 30, "1st to month end: one whole month"},
      {{1, 1, 2005}, {3, 31, 2005}, 13, 90, "1st to month end: three whole months"},
      {{1, 15, 2005}, {1, 31, 2005}, 13, 15, "D2 31 becomes 30"},
      {{2, 1, 2004}, {2, 28, 2004}, 13, 27, "28 February 2004 is no month end"},
      {{1, 31, 2005}, {3, 31, 2005}, 13, 60, "D1 becomes 30, not 1: D2 30"},
      // 15: 30E/360 (ISDA 2006 4.16(h)) without the termination-date exception.
      {{2, 28, 2005}, {3, 31, 2005}, 15, 30, "both ends become 30"},
      {{1, 31, 2006}, {2, 28, 2006}, 15, 30, "February end D2 becomes 30"},
      {{2, 29, 2008}, {8, 31, 2008}, 15, 180, "both ends become 30, the 29th a February end"},
      {{2, 28, 2008}, {3, 31, 2008}, 15, 32, "28 February 2008 is no February end"},
      // Unsupported codes count nothing.
      {{1, 1, 2005}, {1, 1, 2006}, 0, 0, "code 0"},
      {{1, 1, 2005}, {1, 1, 2006}, 16, 0, "code 16"},
      {{1, 1, 2005}, {1, 1, 2006}, -1, 0, "negative code"},
  };
  expect_daydiffs(cases, std::size(cases));
}

TEST(DayCount, YearLengths) {
  struct Case {
    int32_t year, basis, expected;
    const char *reason;
  } cases[] = {
      {2005, 1, 360, "30/360"},      {2005, 2, 365, "30/365"},
      {2004, 3, 366, "leap"},        {2005, 3, 365, "common"},
      {2000, 3, 366, "leap by 400"}, {1900, 3, 365, "not leap by 100"},
      {2004, 4, 360, "30E/360"},     {2004, 5, 365, "30E/365"},
      {2004, 6, 366, "leap"},        {2004, 7, 360, "actual/360"},
      {2004, 8, 365, "actual/365 fixed"}, {2004, 9, 366, "actual/actual"},
      {2004, 10, 360, "30E+/360"},   {2004, 11, 365, "no leap days"},
      {2004, 12, 366, "actual/actual"}, {2004, 13, 360, "30/360"},
      {2005, 14, 366, "actual/366 in any year"}, {2004, 15, 360, "30E/360 ISDA"},
      {2004, 0, 366, "unsupported: by the leap year"}, {2005, 99, 365, "unsupported"},
      {0, 9, 365, "year 0 is no leap year"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(orvex_daysyr(c.year, c.basis), c.expected) << c.basis << " " << c.reason;
}

// Year fractions: actual/360 and actual/365 fixed are the day count over 360 and 365 (ISDA 2006
// Sections 4.16(e) and (d)); code 9 divides by the actual days of the year ending at the later
// date; codes 3 and 6 by the 30-day count of that year, 360.
TEST(DayCount, YearFractions) {
  struct Case {
    Mdy from, to;
    int32_t basis;
    double expected;
    const char *reason;
  } cases[] = {
      {{11, 1, 2003}, {5, 15, 2004}, 7, 196.0 / 360, "actual/360"},
      {{11, 1, 2003}, {5, 15, 2004}, 8, 196.0 / 365, "actual/365 fixed"},
      {{11, 1, 2003}, {5, 15, 2004}, 9, 196.0 / 366, "15 May 2003 to 15 May 2004 is 366 days"},
      {{11, 1, 2004}, {5, 15, 2005}, 9, 195.0 / 365, "the year ending 15 May 2005 is 365 days"},
      {{1, 1, 2005}, {7, 1, 2005}, 1, 0.5, "180 / 360"},
      {{1, 1, 2005}, {7, 1, 2005}, 3, 0.5, "code 3: 180 over the 360 of a 30-day year"},
      {{1, 1, 2005}, {7, 1, 2005}, 2, 180.0 / 365, "code 2: 365-day year"},
      {{1, 1, 2004}, {7, 1, 2004}, 14, 182.0 / 366, "actual/366"},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(orvex_fracann(c.from.month, c.from.day, c.from.year, c.to.month, c.to.day,
                                   c.to.year, c.basis),
                     c.expected)
        << c.basis << " " << c.reason;
}

TEST(DayCount, CouponLengths) {
  struct Case {
    int32_t frequency, basis;
    Mdy from, to;
    int32_t whole_year;
    double expected;
    const char *reason;
  } cases[] = {
      {2, 1, {1, 1, 2005}, {7, 1, 2005}, 0, 180.0, "360 / 2"},
      {4, 8, {1, 1, 2005}, {4, 1, 2005}, 0, 91.25, "365 / 4"},
      {2, 9, {1, 1, 2005}, {7, 1, 2005}, 0, 181.0, "actual days of the period"},
      {2, 3, {1, 1, 2005}, {7, 1, 2005}, 0, 180.0, "30-day count of the period"},
      {2, 9, {1, 1, 2005}, {7, 1, 2005}, 1, 182.625, "365.25 / 2 with the whole-year flag"},
      {1, 12, {1, 1, 2004}, {7, 1, 2004}, 0, 366.0, "code 12: the year of the start"},
      {0, 9, {1, 1, 2005}, {7, 1, 2005}, 0, 181.0, "no division: frequency unused"},
      {0, 1, {1, 1, 2005}, {7, 1, 2005}, 0, 0.0, "frequency 0 gives 0, not a division by 0"},
      {0, 9, {1, 1, 2005}, {7, 1, 2005}, 1, 0.0, "frequency 0 gives 0, not a division by 0"},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(std_coup_length(c.frequency, c.basis, c.from.month, c.from.day, c.from.year,
                                     c.to.month, c.to.day, c.to.year, c.whole_year),
                     c.expected)
        << c.reason;
}

TEST(DayCount, Day31Fix) {
  struct Case {
    Mdy date;
    int32_t basis, expected;
    const char *reason;
  } cases[] = {
      {{1, 31, 2005}, 1, 30, "30-day code"},     {{1, 31, 2005}, 6, 30, "30-day code"},
      {{1, 31, 2005}, 10, 30, "30-day code"},    {{1, 31, 2005}, 13, 30, "30-day code"},
      {{1, 31, 2005}, 15, 30, "30-day code"},    {{1, 32, 2005}, 4, 30, "31 or more"},
      {{1, 31, 2005}, 7, 31, "actual code"},     {{1, 31, 2005}, 11, 31, "actual code"},
      {{1, 31, 2005}, 0, 31, "unsupported code"}, {{1, 31, 1900}, 1, 31, "year before 1901"},
      {{0, 31, 2005}, 1, 31, "month 0"},         {{1, 30, 2005}, 1, 30, "not the 31st"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(orvex_day31fx(c.date.month, c.date.day, c.date.year, c.basis), c.expected)
        << c.basis << " " << c.reason;
}

TEST(DayCount, AddDaysFindsTheCountedDay) {
  struct Case {
    Mdy start;
    int32_t n, basis;
    Mdy expected; // {0, 0, 0}: result 0
    const char *reason;
  } cases[] = {
      {{1, 1, 2005}, 30, 7, {1, 31, 2005}, "actual days"},
      {{3, 1, 2005}, -1, 8, {2, 28, 2005}, "actual days backward"},
      {{1, 15, 2005}, 30, 1, {2, 15, 2005}, "a 30-day month"},
      {{1, 31, 2005}, 30, 1, {2, 28, 2005}, "count jumps from 28 to 31 at 1 March: day before"},
      {{3, 31, 2005}, -30, 4, {2, 28, 2005}, "backward: first day counted below -30"},
      {{3, 15, 2005}, -30, 4, {2, 15, 2005}, "backward: exact"},
      {{1, 1, 2005}, 0, 1, {1, 1, 2005}, "n = 0: the start"},
      {{12, 31, 2500}, 1, 7, {0, 0, 0}, "stepping past 2500 is invalid"},
      {{2, 30, 2005}, 1, 7, {0, 0, 0}, "invalid start"},
      {{1, 1, 2005}, 5, 0, {0, 0, 0}, "unsupported code never counts: runs to the invalid 2501"},
  };
  for (const Case &c : cases) {
    int32_t expected = c.expected.month == 0
                           ? 0
                           : orvex_mdy2jul(c.expected.month, c.expected.day, c.expected.year);
    EXPECT_EQ(orvex_adddays(c.start.month, c.start.day, c.start.year, c.n, c.basis), expected)
        << c.reason;
  }
}

TEST(DayCount, MdyConversion) {
  struct Case {
    double value;
    int32_t from, basis, to;
    double expected;
    const char *reason;
  } cases[] = {
      {1, MDY_YEARS, 1, MDY_DAYS, 360, "a 30/360 year"},
      {1, MDY_YEARS, 9, MDY_DAYS, 365, "actual codes take year 0: 365"},
      {1, MDY_YEARS, 14, MDY_DAYS, 366, "actual/366"},
      {6, MDY_MONTHS, 1, MDY_DAYS, 180, "half a year"},
      {0.5, MDY_MONTHS, 8, MDY_DAYS, 15, "15.21 days truncated after + 0.499"},
      {90, MDY_DAYS, 1, MDY_MONTHS, 3, "90 days in 30-day months"},
      {180, MDY_DAYS, 1, MDY_YEARS, 0.5, "180 / 360"},
      {10.6, 5, 1, 7, 11, "days to days rounds at 0.501"},
      {10.5, MDY_DAYS, 1, MDY_DAYS, 10, "10.999 truncates to 10"},
      {1e10, MDY_YEARS, 1, MDY_DAYS, 3.6e12, "more days than 32 bits hold, still whole days"},
      {-3e9, MDY_DAYS, 1, MDY_DAYS, -2999999999, "below the 32-bit range, truncated to zero"},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(mdy_conversion(c.value, c.from, c.basis, c.to), c.expected) << c.reason;
}

} // namespace
