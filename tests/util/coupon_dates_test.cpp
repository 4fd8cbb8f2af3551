// Tests of coupon-date stepping by frequency (month-end and keep-day rules, day steps,
// unsupported frequencies) and of business-day rolling against weekends and a holiday list.
#include "util/coupon_dates.h"

#include <gtest/gtest.h>

#include <climits>

#include <vector>

#include "util/serial_days.h"

namespace {

// Month, day, year, in the order the date functions take them. All zeros stand for "no date", the
// result of a step that cannot be made.
struct Mdy {
  int32_t month, day, year;
};

bool operator==(const Mdy &a, const Mdy &b) {
  return a.month == b.month && a.day == b.day && a.year == b.year;
}

// Lets a failed comparison print a readable date; the test library finds it by argument lookup, so
// it must stay in the namespace of Mdy.
std::ostream &operator<<(std::ostream &out, const Mdy &d) {
  return out << d.month << "/" << d.day << "/" << d.year;
}

int32_t serial(Mdy d) { return orvex_mdy2jul(d.month, d.day, d.year); }

TEST(CouponDates, StepOnePeriod) {
  struct Case {
    Mdy date;
    // Frequency is the number of periods in a year: up to 12 a step is 12 / frequency whole
    // months, while 24, 52 and 365 step by days. A half or quarter month is taken from the length
    // of the starting month, rounded down: 31 / 2 = 15, 31 / 4 = 7. A coupon_day of 0 means none
    // is given.
    int32_t frequency, keep_day, coupon_day;
    bool forward;
    Mdy expected;
    const char *reason;
  } cases[] = {
      {{1, 31, 2005}, 12, 0, 0, true, {2, 28, 2005}, "clipped to a short month"},
      {{2, 28, 2005}, 12, 0, 0, true, {3, 31, 2005}, "a month end stays on month ends"},
      {{2, 28, 2005}, 12, 1, 0, true, {3, 28, 2005}, "keep-day: the day is kept"},
      {{2, 28, 2005}, 12, 1, 31, true, {3, 31, 2005}, "the coupon day restores the 31st"},
      {{4, 30, 2005}, 12, 0, 0, true, {5, 31, 2005}, "month end to month end"},
      {{4, 30, 2005}, 12, 1, 0, true, {5, 30, 2005}, "keep-day"},
      {{11, 15, 2005}, 2, 0, 0, true, {5, 15, 2006}, "semi-annual into the next year"},
      {{8, 31, 2005}, 2, 0, 0, true, {2, 28, 2006}, "clipped to February"},
      {{8, 31, 2003}, 2, 0, 0, true, {2, 29, 2004}, "clipped to a leap February"},
      {{2, 29, 2004}, 1, 0, 0, true, {2, 28, 2005}, "annual from the leap day"},
      {{2, 28, 2003}, 1, 0, 0, true, {2, 29, 2004}, "a month end moves to the leap day"},
      {{2, 28, 2003}, 1, 1, 0, true, {2, 28, 2004}, "keep-day stays on the 28th"},
      {{12, 10, 2005}, 3, 0, 0, true, {4, 10, 2006}, "four months"},
      {{12, 10, 2005}, 6, 0, 0, true, {2, 10, 2006}, "two months"},
      {{3, 15, 2005}, 4, 0, 0, false, {12, 15, 2004}, "quarterly back into the last year"},
      {{1, 31, 2005}, 12, 0, 0, false, {12, 31, 2004}, "monthly back"},
      {{3, 31, 2005}, 12, 0, 0, false, {2, 28, 2005}, "monthly back, clipped"},
      {{3, 15, 2005}, 24, 0, 0, false, {2, 28, 2005}, "half of March's 31 days is 15"},
      {{2, 1, 2005}, 24, 0, 0, true, {2, 15, 2005}, "half of February's 28 days is 14"},
      {{1, 31, 2005}, 24, 0, 0, true, {2, 15, 2005}, "day steps ignore month ends"},
      {{1, 1, 2005}, 52, 0, 0, true, {1, 8, 2005}, "a quarter of 31 days is 7"},
      {{12, 31, 2005}, 365, 0, 0, true, {1, 1, 2006}, "one day"},
      {{1, 1, 2005}, 365, 0, 0, false, {12, 31, 2004}, "one day back"},
      {{3, 15, 2005}, 5, 0, 0, true, {0, 0, 0}, "unsupported frequency"},
      {{3, 15, 2005}, 0, 0, 0, false, {0, 0, 0}, "unsupported frequency"},
      {{INT32_MAX, 15, 2005}, 12, 0, 0, true, {8, 15, 178958975}, "a month past 12 carries years"},
      {{1, 15, INT32_MAX}, 1, 0, 0, true, {0, 0, 0}, "a year past the 32-bit range: no date"},
  };
  // The case with month INT32_MAX needs the sum of months to go beyond 32 bits: 2147483648 months
  // are 178956970 full years and month 8, and 2005 plus those years is 178958975.
  for (const Case &c : cases) {
    // The step functions change the date in place, so they get a copy and the message can still
    // show the starting date.
    Mdy d = c.date;
    if (c.forward) orvex_inccoup(&d.month, &d.day, &d.year, c.frequency, c.keep_day, c.coupon_day);
    else orvex_deccoup(&d.month, &d.day, &d.year, c.frequency, c.keep_day, c.coupon_day);
    EXPECT_EQ(d, c.expected) << c.date << " frequency " << c.frequency << ": " << c.reason;
  }
}

// Without a coupon day, stepping monthly from 31 January keeps the month ends (the clipped
// 28 February is itself a month end), while keep-day stays on the clipped day.
TEST(CouponDates, MonthEndScheduleOverAYear) {
  // Both start on the 31st and are clipped to 28 February at the first step. From there eom goes
  // on to 31 March, while kept goes to 28 March.
  Mdy eom{1, 31, 2005}, kept{1, 31, 2005};
  for (int32_t i = 0; i < 12; ++i) {
    orvex_inccoup(&eom.month, &eom.day, &eom.year, 12, 0, 0);
    orvex_inccoup(&kept.month, &kept.day, &kept.year, 12, 1, 0);
    EXPECT_EQ(eom.day, orvex_daysmon(eom.month, eom.day, eom.year)) << eom;
    // With no coupon day passed, nothing remembers the original 31st, so the day stays at 28 for
    // the rest of the year.
    EXPECT_EQ(kept.day, 28) << kept;
  }
  EXPECT_EQ(eom, (Mdy{1, 31, 2006}));
}

// 1 July 2005 was a Friday; 4 July 2005 (a Monday) is the holiday of the list.
struct BusinessDays : ::testing::Test {
  // Each of these dates is a Monday, so a forward roll from the weekend before runs straight into
  // a holiday.
  std::vector<int32_t> holidays = {serial({1, 3, 2005}), serial({7, 4, 2005}),
                                   serial({12, 26, 2005})};
  int32_t count() const { return static_cast<int32_t>(holidays.size()); }
};

TEST_F(BusinessDays, NextAndPrevious) {
  struct Case {
    Mdy date;
    bool next, with_holidays;
    // Nonzero makes Saturday a business day; Sunday is not one either way.
    int32_t saturday;
    Mdy expected;
    const char *reason;
  } cases[] = {
      {{7, 2, 2005}, true, false, 0, {7, 4, 2005}, "Saturday rolls to Monday"},
      {{7, 2, 2005}, true, true, 0, {7, 5, 2005}, "past the Monday holiday"},
      {{7, 2, 2005}, true, false, 1, {7, 2, 2005}, "Saturday is a business day"},
      {{7, 3, 2005}, true, false, 1, {7, 4, 2005}, "Sunday never is"},
      {{7, 1, 2005}, true, true, 0, {7, 1, 2005}, "a business day is its own result"},
      {{7, 3, 2005}, false, false, 0, {7, 1, 2005}, "Sunday rolls back to Friday"},
      {{7, 4, 2005}, false, true, 0, {7, 1, 2005}, "the holiday rolls back over the weekend"},
      {{7, 4, 2005}, false, true, 1, {7, 2, 2005}, "back to the Saturday"},
      {{12, 31, 2005}, true, true, 0, {1, 2, 2006}, "over the year end"},
  };
  // Rolling back from the listed Monday 4 July passes Sunday and, without the flag, Saturday too,
  // ending on Friday the 1st; with the flag it stops on Saturday the 2nd. The last row ends on 2
  // January 2006 because the list holds exact dates, not yearly ones.
  for (const Case &c : cases) {
    const int32_t *list = c.with_holidays ? holidays.data() : nullptr;
    int32_t n = c.with_holidays ? count() : 0;
    int32_t got = c.next ? date_of_next_bday(c.date.month, c.date.day, c.date.year, n, list,
                                             c.saturday)
                         : date_of_prev_bday(c.date.month, c.date.day, c.date.year, n, list,
                                             c.saturday);
    EXPECT_EQ(got, serial(c.expected)) << c.date << ": " << c.reason;
  }
}

TEST_F(BusinessDays, AddNBusinessDays) {
  struct Case {
    Mdy date;
    // Business days to move, negative for back. A start that is not a business day is first rolled
    // in the direction of the move, and that roll is not counted: Saturday 2 July + 1 goes to
    // Monday the 4th, then Tuesday the 5th.
    int32_t n;
    bool with_holidays;
    int32_t saturday;
    Mdy expected;
    const char *reason;
  } cases[] = {
      {{7, 2, 2005}, 1, false, 0, {7, 5, 2005}, "Saturday: roll to Monday, then one more"},
      {{7, 2, 2005}, -1, false, 0, {7, 1, 2005}, "the first roll keeps the Saturday"},
      {{7, 2, 2005}, 0, false, 0, {7, 2, 2005}, "n = 0: no roll"},
      {{7, 1, 2005}, 1, true, 0, {7, 5, 2005}, "Friday + 1 skips the weekend and the holiday"},
      {{7, 1, 2005}, 3, false, 0, {7, 6, 2005}, "a business day moves by exactly n"},
      {{7, 5, 2005}, -1, true, 0, {7, 1, 2005}, "back over the holiday and the weekend"},
      {{7, 3, 2005}, -1, false, 0, {7, 1, 2005}, "Sunday: back to the Saturday, then Friday"},
      {{7, 3, 2005}, -1, false, 1, {7, 1, 2005}, "with the flag the Saturday counts as one"},
      {{7, 4, 2005}, -2, true, 1, {6, 30, 2005}, "Saturday flag: Sat, then Fri, then Thu"},
  };
  // The first roll back accepts a Saturday even without the flag. From Sunday 3 July, -1 therefore
  // rolls to Saturday the 2nd and then counts Friday the 1st; a roll straight to Friday would have
  // ended on Thursday.
  for (const Case &c : cases) {
    const int32_t *list = c.with_holidays ? holidays.data() : nullptr;
    // This n is the length of the holiday list; the days to move are c.n.
    int32_t n = c.with_holidays ? count() : 0;
    EXPECT_EQ(add_n_bdays_date(c.date.month, c.date.day, c.date.year, c.n, n, list, c.saturday),
              serial(c.expected))
        << c.date << " + " << c.n << ": " << c.reason;
  }
}

TEST_F(BusinessDays, FirstBusinessDayOfMonth) {
  // The result is a day of the month, not a serial.
  EXPECT_EQ(first_bday_of_month(1, 2005, 0, nullptr, 0), 3) << "1 January 2005 is a Saturday";
  EXPECT_EQ(first_bday_of_month(1, 2005, count(), holidays.data(), 0), 4) << "3 January listed";
  EXPECT_EQ(first_bday_of_month(1, 2005, 0, nullptr, 1), 1) << "Saturday counts";
  EXPECT_EQ(first_bday_of_month(7, 2005, count(), holidays.data(), 0), 1) << "a Friday";
  EXPECT_EQ(first_bday_of_month(10, 2005, 0, nullptr, 0), 3) << "Saturday 1 October";
}

// An empty list pointer with a count, or a count of 0 with a list, means no holidays.
TEST_F(BusinessDays, ListNeedsBothPointerAndCount) {
  // 4 July is itself in the list, so a list that was used would give 5 July; getting the same day
  // back shows that it was ignored.
  EXPECT_EQ(date_of_next_bday(7, 4, 2005, 0, holidays.data(), 0), serial({7, 4, 2005}));
  // The count of 3 must not lead to a read through the null pointer.
  EXPECT_EQ(date_of_next_bday(7, 4, 2005, 3, nullptr, 0), serial({7, 4, 2005}));
}

// At the last serial there is no further day: rolls and moves stop there, and a day step past
// it leaves no date.
TEST_F(BusinessDays, StopAtTheEndsOfTheSerials) {
  Mdy last{};
  orvex_jul2mdy(INT32_MAX, &last.month, &last.day, &last.year);
  Mdy sunday{};
  orvex_jul2mdy(INT32_MAX - 1, &sunday.month, &sunday.day, &sunday.year);
  // Making the last day a holiday would send the search one day further, beyond the 32-bit range.
  // The holiday itself comes back, so a result at this limit need not be a business day.
  const int32_t holiday[] = {INT32_MAX};
  EXPECT_EQ(add_n_bdays_date(sunday.month, sunday.day, sunday.year, 1, 0, nullptr, 0), INT32_MAX);
  EXPECT_EQ(date_of_next_bday(last.month, last.day, last.year, 1, holiday, 0), INT32_MAX);
  Mdy next = last;
  // Unlike the rolls, which stay on the last serial, a coupon step past it clears the date to
  // zeros.
  orvex_inccoup(&next.month, &next.day, &next.year, 365, 0, 0);
  EXPECT_EQ(next, (Mdy{0, 0, 0}));
}

// With every day of a year a holiday, the search stops at the same date one year on (back).
TEST_F(BusinessDays, SearchGivesUpAfterAYear) {
  std::vector<int32_t> all;
  // The span covers more than a year on both sides of 1 March 2005, so neither search can escape
  // the list before its limit.
  for (int32_t s = serial({1, 1, 2004}); s <= serial({12, 31, 2006}); ++s) all.push_back(s);
  auto n = static_cast<int32_t>(all.size());
  // The Saturday flag is set, so only the list blocks days. The date returned is a listed holiday
  // too: nothing in the result tells a caller that the search gave up.
  EXPECT_EQ(date_of_next_bday(3, 1, 2005, n, all.data(), 1), serial({3, 1, 2006}));
  EXPECT_EQ(date_of_prev_bday(3, 1, 2005, n, all.data(), 1), serial({3, 1, 2004}));
}

} // namespace
