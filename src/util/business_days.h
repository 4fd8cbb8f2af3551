// Business-day conventions of the deal model: the convention record of blocks, tranches and the
// deal, the holiday calendar of a business centre, the static weekday calendar, the business-day
// test and the adjustment of a date by a convention.
//
// Convention codes (index in `blk_businessday_list`) and their market names:
//   0 NONE             the date itself ("unadjusted").
//   1 FOLLOWING        first business day on or after the date.
//   2 PRECEDING        last business day on or before the date.
//   3 MFOLLOWING       modified following: FOLLOWING unless that leaves the month, then the last
//                      business day before the date.
//   4 MFEOM            last business day of the month ("end of month, preceding").
//   5 PREV_EOM         last business day of the previous month.
//   6 ABSOLUTE n       the n-th business day of the month (n >= 1; below 1 the date).
//   7 OFFSET n         n business days after (n > 0) or before (n < 0) the date; 0 the date.
//   8 CD_OFFSET n      n calendar days after or before the date.
//   9 CD_OFFSET_30360 n  n days on the 30/360 calendar; may end on 29 or 30 February.
//  10 EOM_NONE         last day of the month.
//  11 EOM_FOLLOWING    first business day on or after the last day of the month.
//  12 FOLLOWING_OFFSET n  FOLLOWING, then OFFSET n from there.
//  13 COMBINATION      components combined in order by SEQ (apply to the running result),
//                      LATER_OF or EARLIER_OF (the later or earlier of the running result and the
//                      component's adjustment of the starting date).
// Saturdays and Sundays are never business days; a holiday calendar adds the centre's holidays.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "util/deal_daycount.h"

struct cmo;

enum : int8_t {
  BD_NONE = 0,
  BD_FOLLOWING = 1,
  BD_PRECEDING = 2,
  BD_MFOLLOWING = 3,
  BD_MFEOM = 4,
  BD_PREV_EOM = 5,
  BD_ABSOLUTE = 6,
  BD_OFFSET = 7,
  BD_CD_OFFSET = 8,
  BD_CD_OFFSET_30360 = 9,
  BD_EOM_NONE = 10,
  BD_EOM_FOLLOWING = 11,
  BD_FOLLOWING_OFFSET = 12,
  BD_COMBINATION = 13,
};

// Operators of a combination's components (index in `blk_businessday_comb_list`).
enum : uint8_t { BD_SEQ = 0, BD_LATER_OF = 1, BD_EARLIER_OF = 2 };

extern const char *const blk_businessday_list[];
extern const char *const blk_businessday_comb_list[];

// Weekday calendar flags of one day (ORVEX_YEARS): bits 0-2 the weekday, 1 Sunday to 7 Saturday;
// ORVEX_LAST_DAY the last day of its month; ORVEX_WEEKEND a Saturday or Sunday. 0 for a day that
// does not exist.
enum : uint8_t { ORVEX_WEEKDAY_BITS = 7, ORVEX_LAST_DAY = 8, ORVEX_WEEKEND = 16 };
constexpr int32_t ORVEX_FIRST_YEAR = 1975;
constexpr int32_t ORVEX_YEAR_COUNT = 200; // 1975 to 2174

// One month's flags by day 0 to 31, and one year's months 1 to 12 (entry 0 unused).
using orvex_month_flags = uint8_t[32];
struct orvex_year_pattern {
  const orvex_month_flags *months[13];
};
// The table of the years 1975 to 2174, indexed by year - 1975, each entry pointing to one of
// the 14 year patterns (7 starting weekdays, common and leap).
extern const std::array<const orvex_year_pattern *, ORVEX_YEAR_COUNT> ORVEX_YEARS;

// The flags of a day: from ORVEX_YEARS inside its years, computed from the serial day number
// outside them; 0 for a month outside 1-12 or a day outside its month.
uint8_t orvex_day_flags(int32_t year, int32_t month, int32_t day);

// The holiday calendar of a business centre, numbered by the centre table that owns it.
struct bdcalendar {
  int32_t number = 0;
  std::string filename;          // the holiday file; empty when none was read
  std::vector<int32_t> holidays; // ascending yyyymmdd dates, closed by 99999999
  int32_t count = 0;             // holidays before the closing value
  uint8_t new_centre = 0;        // first set up while a top deal read its deal file
  // A centre a deal file defines (DEFINE BUSINESS_CENTER): its component centres, at most 20
  // (not owned: the centres' table holds them); empty for a standard centre.
  std::vector<bdcalendar *> components;
  // Filter by month (1-12) and day (1-31): bit (year mod 8) is set when that day is a holiday
  // in some year with that remainder; only such days are searched in `holidays`.
  uint8_t masks[13][32] = {};
};
using bdcalendarp = bdcalendar *;

struct bd_component;
using bd_component_list = std::vector<bd_component>;

// A business-day convention record; zero-filled when built on the spot.
struct businessday {
  int8_t convention = BD_NONE;
  // The n of ABSOLUTE, OFFSET, CD_OFFSET, CD_OFFSET_30360 and FOLLOWING_OFFSET; for COMBINATION
  // the index of the combination in the deal environment.
  int32_t count = 0;
  // COMBINATION: the components in order, shared with the registered combination they came from.
  std::shared_ptr<bd_component_list> components;
  bdcalendar *calendar = nullptr; // the business centre's holidays, or none
  int32_t cursor = 0;             // search hint into the holidays, kept between calls
};
using businessdayp = businessday *;

struct bd_component {
  std::unique_ptr<businessday> bd;
  uint8_t op = BD_SEQ; // always BD_SEQ for the first component
};

// 1 when the day is a business day: no Saturday or Sunday and, with a calendar, not one of its
// holidays. `cursor` is the search position in the holidays (any value gives the same answer).
int32_t check_business_day(int32_t year, int32_t month, int32_t day, const bdcalendar *calendar,
                           int32_t *cursor);

// The date adjusted by the record's convention (NONE without a record) against the calendar.
// `override` -1 means none; 0 to 3 replace FOLLOWING, PRECEDING and MFOLLOWING conventions;
// OFFSET and FOLLOWING_OFFSET overrides act as 1; for conventions 4 to 12 any override switches
// the business-day checks off and an override of 1 to 3 is applied to the result afterwards.
// A month outside 1-12 returns the date unchanged; a walk past the largest yyyymmdd integer
// gives 0 (no date). Days beyond their month are first lowered
// (except for CD_OFFSET_30360). Changes only the record's cursor; a convention changed for the
// call is restored.
int32_t adjust_bday(int32_t date, businessday *record, const bdcalendar *calendar,
                    int32_t override);

// The deal-level adjustment: dates before 1976 or after 2174 are returned unchanged. The method
// in force is the deal's forced day count, else the item's, else 0. Without a record, a method
// other than 0 only makes the day valid for its month. With the deal's no-roll flag, or a forced
// convention of 0, under method 0 a FOLLOWING, PRECEDING or MFOLLOWING record leaves the date.
// Otherwise the record adjusts with its own calendar, the override being 0 under no-roll, else
// the forced convention, else none.
int32_t cmo_adjust_bday(cmo *deal, int32_t date, businessday *record,
                        const businessday *forced, const daycount *item_daycount,
                        const daycount *deal_daycount);
