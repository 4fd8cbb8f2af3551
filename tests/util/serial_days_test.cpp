// Tests of serial day numbers and weekdays against known calendar facts, of the exact round
// trip of the serial conversion, and of month lengths, validity, month ends and comparisons.
#include "util/serial_days.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct Mdy {
  int32_t month, day, year;
};

// Serials are the day count from 31 December 1899 (proleptic Gregorian). From 1 March 1900 on
// they are the spreadsheet "1900 date system" serials minus 1, since that system counts a
// 29 February 1900 that never was (its serial of 1970-01-01 is 25569). Weekdays are the
// historical ones.
TEST(SerialDays, KnownSerialsAndWeekdays) {
  struct Case {
    Mdy date;
    int32_t serial, weekday;
    const char *reason;
  } cases[] = {
      {{1, 1, 1900}, 1, 1, "1 January 1900 is serial 1, a Monday"},
      {{12, 31, 1899}, 0, 0, "the day before is serial 0, a Sunday"},
      {{12, 30, 1899}, -1, 6, "before 1900 the serial is negative and still a weekday (Saturday)"},
      {{2, 28, 1900}, 59, 3, "Wednesday"},
      {{3, 1, 1900}, 60, 4, "1900 is no leap year: no 29 February before 1 March"},
      {{1, 1, 1970}, 25568, 4, "the Unix epoch was a Thursday"},
      {{1, 1, 2000}, 36525, 6, "1 January 2000 was a Saturday"},
      {{2, 29, 2000}, 36584, 2, "2000 is a leap year (divisible by 400); a Tuesday"},
      {{9, 11, 2001}, 37144, 2, "a Tuesday"},
      {{2, 29, 2024}, 45350, 4, "a Thursday"},
      {{12, 31, 2070}, 62457, 3, "last year of the two-digit century rule"},
      {{1, 1, 1600}, -109572, 6, "proleptic Gregorian, a Saturday"},
  };
  for (const Case &c : cases) {
    int32_t serial = orvex_mdy2jul(c.date.month, c.date.day, c.date.year);
    EXPECT_EQ(serial, c.serial) << c.reason;
    EXPECT_EQ(orvex_dayweek(serial), c.weekday) << c.reason;
    Mdy back{};
    orvex_jul2mdy(c.serial, &back.month, &back.day, &back.year);
    EXPECT_EQ(back.month, c.date.month) << c.reason;
    EXPECT_EQ(back.day, c.date.day) << c.reason;
    EXPECT_EQ(back.year, c.date.year) << c.reason;
  }
}

// Every real date from 1600 to 2549 comes back unchanged, and consecutive dates have
// consecutive serials (so no day is skipped or doubled at month and year ends).
TEST(SerialDays, RoundTripIsExactAndConsecutive) {
  int32_t expected = orvex_mdy2jul(1, 1, 1600);
  for (int32_t y = 1600; y <= 2549; ++y)
    for (int32_t m = 1; m <= 12; ++m)
      for (int32_t d = 1; d <= orvex_daysmon(m, d, y); ++d) {
        int32_t serial = orvex_mdy2jul(m, d, y);
        ASSERT_EQ(serial, expected) << m << "/" << d << "/" << y;
        Mdy back{};
        orvex_jul2mdy(serial, &back.month, &back.day, &back.year);
        ASSERT_TRUE(back.month == m && back.day == d && back.year == y)
            << m << "/" << d << "/" << y;
        ++expected;
      }
}

// Every 32-bit serial converts to fields that convert back to it, the ends of the type
// included, where the serial formula's sums pass 32 bits, and before year 1, where the
// formula's truncating divisions place leap days of their own.
TEST(SerialDays, EndsOfTheTypeRoundTrip) {
  struct Case {
    int32_t serial;
    const char *reason;
  } cases[] = {
      {INT32_MAX, "the largest serial, in a year near 5.9 million"},
      {INT32_MAX - 400, "a year before the largest"},
      {INT32_MIN, "the smallest serial"},
      {-693960, "1 January of year 0 by the formula"},
      {-694836, "a March of year -3, after the formula's leap day"},
  };
  for (const Case &c : cases) {
    Mdy back{};
    orvex_jul2mdy(c.serial, &back.month, &back.day, &back.year);
    EXPECT_EQ(orvex_mdy2jul(back.month, back.day, back.year), c.serial) << c.reason;
    EXPECT_TRUE(back.month >= 1 && back.month <= 12) << c.reason;
  }
}

TEST(SerialDays, ZdayTable) {
  const int32_t ends[] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  for (int32_t m = 1; m <= 12; ++m) EXPECT_EQ(zday(m), ends[m - 1]) << m;
  EXPECT_EQ(zday(0), 0);
  EXPECT_EQ(zday(13), 0);
}

TEST(SerialDays, MonthLengthsValidityAndMonthEnds) {
  struct Case {
    Mdy date;
    int32_t days_in_month, valid, month_end;
    const char *reason;
  } cases[] = {
      {{2, 29, 1900}, 28, 0, 0, "1900 is divisible by 100, not by 400"},
      {{2, 29, 2000}, 29, 1, 1, "2000 is divisible by 400"},
      {{2, 28, 2004}, 29, 1, 0, "the 28th is no month end in a leap February"},
      {{2, 28, 2005}, 28, 1, 1, "common February"},
      {{4, 30, 2005}, 30, 1, 1, "30-day month"},
      {{4, 31, 2005}, 30, 0, 0, "beyond the month: invalid and not equal to the length"},
      {{1, 1, 2501}, 31, 0, 0, "years end at 2500"},
      {{12, 31, 2500}, 31, 1, 1, "last valid day"},
      {{1, 1, 1899}, 31, 0, 0, "years start at 1900"},
      {{13, 1, 2005}, 0, 0, 0, "no month 13"},
      {{0, 1, 2005}, 0, 0, 0, "no month 0"},
      {{1, 0, 2005}, 31, 0, 0, "no day 0"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(orvex_daysmon(c.date.month, c.date.day, c.date.year), c.days_in_month) << c.reason;
    EXPECT_EQ(orvex_vaiddat(c.date.month, c.date.day, c.date.year), c.valid) << c.reason;
    EXPECT_EQ(orvex_endmont(c.date.month, c.date.day, c.date.year), c.month_end) << c.reason;
  }
  EXPECT_EQ(orvex_leapyear(0), 0) << "a leap year is at least 1";
  EXPECT_EQ(orvex_leapyear(4), 1);
}

TEST(SerialDays, MbsCmpDate) {
  struct Case {
    Mdy a, b;
    int32_t relation, expected;
    const char *reason;
  } cases[] = {
      {{4, 31, 2005}, {4, 30, 2005}, MBS_CMP_EQ, 1, "the 31st is lowered to the 30th"},
      {{4, 31, 2005}, {5, 1, 2005}, MBS_CMP_LT, 1, "lowered, so before 1 May"},
      {{2, 30, 2004}, {2, 29, 2004}, MBS_CMP_NE, 0, "lowered to the leap day"},
      {{1, 1, 2005}, {1, 1, 2005}, MBS_CMP_LE, 1, "equal dates"},
      {{1, 1, 2005}, {1, 1, 2005}, MBS_CMP_LT, 0, "equal dates"},
      {{1, 2, 2005}, {1, 1, 2005}, MBS_CMP_GT, 1, "later"},
      {{1, 1, 2005}, {1, 2, 2005}, MBS_CMP_GE, 0, "earlier"},
      {{1, 1, 2005}, {1, 1, 2005}, 80, 0, "unknown relation"},
      {{1, 1, 2005}, {1, 1, 2005}, 87, 0, "unknown relation"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mbs_cmp_date(c.a.month, c.a.day, c.a.year, c.b.month, c.b.day, c.b.year,
                           c.relation),
              c.expected)
        << c.reason;
}

TEST(SerialDays, DatecmpLT) {
  struct Case {
    Mdy a, b;
    int32_t expected;
    const char *reason;
  } cases[] = {
      {{12, 31, 2004}, {1, 1, 2005}, 1, "earlier year"},
      {{1, 1, 2005}, {12, 31, 2004}, 0, "later year"},
      {{3, 1, 2005}, {4, 1, 2005}, 1, "earlier month"},
      {{4, 29, 2005}, {4, 30, 2005}, 1, "earlier day"},
      {{4, 30, 2005}, {4, 31, 2005}, 0, "both at or beyond the month's end count as equal"},
      {{2, 28, 2005}, {2, 30, 2005}, 0, "both at or beyond the end of February"},
      {{2, 28, 2004}, {2, 29, 2004}, 1, "the 28th is before the end of a leap February"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(orvexsys_datecmp_LT(c.a.month, c.a.day, c.a.year, c.b.month, c.b.day, c.b.year),
              c.expected)
        << c.reason;
}

} // namespace
