// Business-day conventions: the weekday calendar against the serial day numbers, the
// business-day test against a holiday calendar, every convention of adjust_bday with overrides
// and combinations, and the deal-level rules of cmo_adjust_bday.
#include <gtest/gtest.h>

#include <initializer_list>

#include "deal/record/test_deal.h"
#include "support/holiday_calendar.h"
#include "util/business_days.h"
#include "util/serial_days.h"

namespace {

// The weekday table must be the Gregorian calendar: every day of its 200 years is compared with
// the serial day numbers.
TEST(OrvexYears, EqualsTheGregorianCalendar) {
  // Wrong days are counted and checked once at the end, so a shifted table gives one failure
  // rather than tens of thousands.
  int32_t mismatches = 0;
  for (int32_t y = ORVEX_FIRST_YEAR; y < ORVEX_FIRST_YEAR + ORVEX_YEAR_COUNT; ++y)
    for (int32_t m = 1; m <= 12; ++m) {
      const int32_t length = orvex_daysmon(m, 1, y);
      // Day 0 exists in no month, so its flags must be 0.
      EXPECT_EQ(orvex_day_flags(y, m, 0), 0);
      for (int32_t d = 1; d <= 31; ++d) {
        const uint8_t f = orvex_day_flags(y, m, d);
        // Days past the end of the month, such as 30 February, must have no flags at all; a result
        // of 0 therefore also tells that a date does not exist.
        if (d > length) {
          mismatches += f != 0;
          continue;
        }
        // The serial weekday runs from 0 for Sunday to 6 for Saturday and the flags store it plus
        // one, so a real day is never 0. The other two flags must be set exactly on the last day
        // of the month and on weekends, and clear on the rest.
        const int32_t wd = orvex_dayweek(orvex_mdy2jul(m, d, y));
        const bool ok = (f & ORVEX_WEEKDAY_BITS) == wd + 1 &&
                        ((f & ORVEX_LAST_DAY) != 0) == (d == length) &&
                        ((f & ORVEX_WEEKEND) != 0) == (wd == 0 || wd == 6);
        mismatches += !ok;
      }
    }
  EXPECT_EQ(mismatches, 0);
  // Outside the table the flags are computed: 1 January 1970 was a Thursday (5).
  EXPECT_EQ(orvex_day_flags(1970, 1, 1), 5);
  EXPECT_EQ(orvex_day_flags(2200, 2, 29), 0) << "2200 is no leap year";
}

// The cursor is a position in the sorted holiday list from which the search starts. It is only a
// hint: with four holidays the positions are 0 to 3, and a start before, after or beyond the right
// one must still give the right answer.
TEST(CheckBusinessDay, WeekendsHolidaysAndTheCursor) {
  const bdcalendar cal = make_calendar({20050704, 20051124, 20051226, 20060102});
  struct Case {
    int32_t date, cursor_in, expected;
    const char *reason;
  };
  const Case cases[] = {
      {20050702, 0, 0, "a Saturday"},
      {20050703, 0, 0, "a Sunday"},
      {20050704, 0, 0, "a holiday, searched forward"},
      {20050704, 3, 0, "a holiday, searched back from a later cursor"},
      {20050704, 99, 0, "a cursor beyond the list is lowered"},
      {20050704, -1, 0, "the cursor left before the first holiday"},
      {20050705, 2, 1, "a working day between holidays"},
      {20060102, 0, 0, "the last holiday"},
      {20130704, 0, 1, "same mask bit in another year, not a holiday"},
  };
  // The cursor is passed by address, so each case works on its own copy. The date is split by
  // division: 20050704 gives 2005, then 200507 % 100 = 7, then 4.
  for (const Case &c : cases) {
    int32_t cursor = c.cursor_in;
    EXPECT_EQ(check_business_day(c.date / 10000, c.date / 100 % 100, c.date % 100, &cal, &cursor),
              c.expected)
        << c.reason;
  }
  // 4 July 2005 is a Monday, so without the calendar that made it a holiday above it counts as a
  // working day.
  int32_t cursor = 0;
  EXPECT_EQ(check_business_day(2005, 7, 4, nullptr, &cursor), 1) << "no calendar: weekdays only";
}

// An override of -1 leaves the record in charge. With 0, 1 or 2 an offset counts calendar days and
// the result is then kept, rolled forward or rolled back: one day on from Friday 15 July 2005 is
// Saturday the 16th, which gives the 16th, Monday the 18th or Friday the 15th.
TEST(AdjustBday, Conventions) {
  const bdcalendar cal = make_calendar({20050704});
  struct Case {
    int8_t convention;
    // The results are yyyymmdd integers and need not be real dates: the 30/360 offset yields 29
    // February 2005. The last row starts at 31 December of year 214748; the next day would be
    // 2147490101, above the 32-bit maximum of 2147483647, so 0 is returned.
    int32_t count, date, override, expected;
    const char *reason;
  };
  // 2005: 2 July is a Saturday, 4 July a holiday of the calendar, 30 April a Saturday.
  const Case cases[] = {
      {BD_NONE, 0, 20050702, -1, 20050702, "NONE keeps a Saturday"},
      {BD_NONE, 0, 20050231, -1, 20050228, "NONE lowers the day to the month"},
      {BD_NONE, 0, 20051332, -1, 20051332, "a month above 12 is returned as it is"},
      {BD_FOLLOWING, 0, 20050716, -1, 20050718, "FOLLOWING of a Saturday is the Monday"},
      {BD_FOLLOWING, 0, 20050702, -1, 20050705, "... the Tuesday when Monday is a holiday"},
      {BD_PRECEDING, 0, 20050717, -1, 20050715, "PRECEDING of a Sunday is the Friday"},
      {BD_MFOLLOWING, 0, 20050430, -1, 20050429, "MFOLLOWING does not leave April"},
      {BD_MFOLLOWING, 0, 20050702, -1, 20050705, "MFOLLOWING inside the month"},
      {BD_MFEOM, 0, 20050410, -1, 20050429, "MFEOM: 30 April is a Saturday"},
      {BD_PREV_EOM, 0, 20050510, -1, 20050429, "PREV_EOM"},
      {BD_ABSOLUTE, 1, 20050517, -1, 20050502, "first business day of May (1 May a Sunday)"},
      {BD_ABSOLUTE, 3, 20050501, -1, 20050504, "third business day of May"},
      {BD_ABSOLUTE, 0, 20050517, -1, 20050517, "ABSOLUTE below 1 leaves the date"},
      {BD_OFFSET, 2, 20050715, -1, 20050719, "OFFSET 2 from a Friday"},
      {BD_OFFSET, -1, 20050718, -1, 20050715, "OFFSET -1 from a Monday"},
      {BD_OFFSET, 0, 20050716, -1, 20050716, "OFFSET 0 keeps even a Saturday"},
      {BD_OFFSET, 1, 20050701, -1, 20050705, "OFFSET passes the holiday"},
      {BD_CD_OFFSET, 3, 20050715, -1, 20050718, "CD_OFFSET counts calendar days"},
      {BD_CD_OFFSET, -3, 20050301, -1, 20050226, "CD_OFFSET back across February"},
      {BD_CD_OFFSET_30360, 1, 20050228, -1, 20050229, "30/360 calendar: 29 February"},
      {BD_CD_OFFSET_30360, 1, 20050130, -1, 20050201, "... and no 31st"},
      {BD_EOM_NONE, 0, 20050410, -1, 20050430, "EOM_NONE"},
      {BD_EOM_FOLLOWING, 0, 20050410, -1, 20050502, "EOM_FOLLOWING"},
      {BD_FOLLOWING_OFFSET, 1, 20050702, -1, 20050706, "FOLLOWING to 5 July, then one on"},
      {BD_FOLLOWING, 0, 20050716, 0, 20050716, "override 0 stops a FOLLOWING record"},
      {BD_FOLLOWING, 0, 20050716, 2, 20050715, "override 2 makes it PRECEDING"},
      {BD_FOLLOWING, 0, 20050716, BD_OFFSET, 20050718, "override OFFSET acts as FOLLOWING"},
      {BD_FOLLOWING, 0, 20050716, BD_MFEOM, 20050718, "override MFEOM is no override"},
      {BD_OFFSET, 1, 20050715, 2, 20050715, "override 2: a calendar day, then back"},
      {BD_OFFSET, 1, 20050715, 0, 20050716, "override 0: checks off, no roll"},
      {BD_FOLLOWING_OFFSET, 1, 20050715, 1, 20050718, "checks off: Saturday, then followed"},
      {BD_OFFSET, 1, 2147481231, -1, 0, "a walk past the largest yyyymmdd integer: no date"},
  };
  for (const Case &c : cases) {
    businessday rec;
    rec.convention = c.convention;
    rec.count = c.count;
    EXPECT_EQ(adjust_bday(c.date, &rec, &cal, c.override), c.expected) << c.reason;
    // The call must leave the record as it found it even when an override changes how it acts,
    // because one record serves many dates, as the FOLLOWING record in DealRules does.
    EXPECT_EQ(rec.convention, c.convention) << c.reason << ": convention restored";
  }
  // Without a record an impossible day is lowered to the end of its month. In the second call this
  // happens before the override to FOLLOWING, which then has nothing to do, as 28 February 2005 is
  // a Monday.
  EXPECT_EQ(adjust_bday(20050231, nullptr, nullptr, -1), 20050228) << "no record: NONE";
  EXPECT_EQ(adjust_bday(20050229, nullptr, nullptr, 1), 20050228) << "29 February of 2005";
}

// The op of a component tells how its result joins the one before it. From Saturday 16 July 2005,
// PRECEDING gives the 15th and FOLLOWING the 18th, and LATER_OF or EARLIER_OF picks between them;
// SEQ instead feeds the 18th into the offset, which gives the 19th.
TEST(AdjustBday, Combinations) {
  // A component owns its rule through a unique_ptr and so cannot be copied; it is returned by
  // value and moved into the list.
  auto component = [](int8_t convention, int32_t count, uint8_t op) {
    bd_component c;
    c.bd = std::make_unique<businessday>();
    c.bd->convention = convention;
    c.bd->count = count;
    c.op = op;
    return c;
  };
  struct Case {
    uint8_t op;
    int8_t first, second;
    int32_t second_count, expected;
    const char *reason;
  };
  const Case cases[] = {
      {BD_LATER_OF, BD_PRECEDING, BD_FOLLOWING, 0, 20050718, "LATER_OF: the Monday"},
      {BD_EARLIER_OF, BD_PRECEDING, BD_FOLLOWING, 0, 20050715, "EARLIER_OF: the Friday"},
      {BD_SEQ, BD_FOLLOWING, BD_OFFSET, 1, 20050719, "SEQ: Monday, then one on"},
  };
  for (const Case &c : cases) {
    businessday rec;
    rec.convention = BD_COMBINATION;
    rec.components = std::make_shared<bd_component_list>();
    rec.components->push_back(component(c.first, 0, BD_SEQ));
    rec.components->push_back(component(c.second, c.second_count, c.op));
    EXPECT_EQ(adjust_bday(20050716, &rec, nullptr, -1), c.expected) << c.reason;
  }
  // The component list is never created here, so the pointer itself is null, not merely the list
  // empty. The date comes back as it is, although it is a Saturday.
  businessday empty;
  empty.convention = BD_COMBINATION;
  EXPECT_EQ(adjust_bday(20050716, &empty, nullptr, -1), 20050716) << "no components";
}

// The only record used is FOLLOWING, so a weekend date that comes back unchanged shows that a rule
// stopped the roll. Without a record the day count decides: 31 April becomes the 30th under
// actual/360 but stays as it is under 30360.
TEST(CmoAdjustBday, DealRules) {
  TestDeal t;
  businessday following;
  following.convention = BD_FOLLOWING;
  // Left as constructed, since a new businessday has the convention NONE. Forcing it is not the
  // same as passing NULL, which leaves the deal's own record in force.
  businessday forced_none; // forced convention NONE
  daycount act360;
  act360.method = DC_ACTUAL360;
  struct Case {
    bool no_roll;
    bool with_record;
    const businessday *forced;
    const daycount *item_dc, *deal_dc;
    int32_t date, expected;
    const char *reason;
  };
  const Case cases[] = {
      {false, true, nullptr, nullptr, nullptr, 19751231, 19751231, "before 1976: unchanged"},
      {false, true, nullptr, nullptr, nullptr, 21750101, 21750101, "after 2174: unchanged"},
      {false, false, nullptr, &act360, nullptr, 20050431, 20050430, "no record: day made valid"},
      {false, false, nullptr, nullptr, nullptr, 20050431, 20050431, "no record, 30360: as is"},
      {false, true, nullptr, nullptr, nullptr, 20050716, 20050718, "the record rolls"},
      {true, true, nullptr, nullptr, nullptr, 20050716, 20050716, "no-roll under 30360"},
      {false, true, &forced_none, nullptr, nullptr, 20050716, 20050716, "forced NONE, 30360"},
      {false, true, &forced_none, &act360, nullptr, 20050716, 20050716,
       "forced NONE under actual/360: the override 0 stops it too"},
      {false, true, &following, nullptr, nullptr, 20050717, 20050718, "forced FOLLOWING"},
      {true, true, nullptr, nullptr, &act360, 20050731, 20050731,
       "no-roll with a forced actual count: override 0"},
  };
  for (const Case &c : cases) {
    // The flag sits in the deal shared by all rows, so it is set for each one; otherwise a no-roll
    // row would carry over into the next.
    t.deal.conv.no_roll = c.no_roll;
    EXPECT_EQ(cmo_adjust_bday(&t.deal, c.date, c.with_record ? &following : nullptr, c.forced,
                              c.item_dc, c.deal_dc),
              c.expected)
        << c.reason;
  }
}

} // namespace
