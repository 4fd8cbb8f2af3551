// Business-day conventions: the static weekday calendar, the business-day test against a
// centre's holidays, and the adjustment of a date by a convention.
//
// The weekday calendar is built at compile time from 28 month patterns (7 starting weekdays by
// 4 month lengths) and 14 year patterns (7 starting weekdays, common and leap), so that a day's
// weekday and month-end flags are one table look-up for the years 1975 to 2174.
#include "util/business_days.h"

#include <array>
#include <cstdint>
#include <utility>

#include "deal/record/deal.h"
#include "util/calendar.h"
#include "util/serial_days.h"

const char *const blk_businessday_list[] = {
    "NONE",       "FOLLOWING", "PRECEDING",       "MFOLLOWING", "MFEOM",
    "PREV_EOM",   "ABSOLUTE",  "OFFSET",          "CD_OFFSET",  "CD_OFFSET_30360",
    "EOM_NONE",   "EOM_FOLLOWING", "FOLLOWING_OFFSET", "COMBINATION", nullptr};
const char *const blk_businessday_comb_list[] = {"SEQ", "LATER_OF", "EARLIER_OF", nullptr};

namespace {

constexpr bool is_leap(int32_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }
constexpr int32_t month_days(int32_t m, bool leap) {
  constexpr int32_t kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap ? 29 : kDays[m];
}

// The flags of day d of a month that starts on weekday `start` (0 Sunday) and has `length` days.
constexpr uint8_t day_flag(int32_t start, int32_t length, int32_t d) {
  if (d < 1 || d > length) return 0;
  const int32_t weekday = (start + d - 1) % 7;
  return static_cast<uint8_t>((weekday + 1) | (d == length ? ORVEX_LAST_DAY : 0) |
                              (weekday == 0 || weekday == 6 ? ORVEX_WEEKEND : 0));
}

struct MonthPatterns {
  orvex_month_flags p[7][4]; // by starting weekday and length - 28
};
constexpr MonthPatterns make_month_patterns() {
  MonthPatterns m{};
  for (int32_t s = 0; s < 7; ++s)
    for (int32_t len = 28; len <= 31; ++len)
      for (int32_t d = 0; d < 32; ++d) m.p[s][len - 28][d] = day_flag(s, len, d);
  return m;
}
constexpr MonthPatterns orvex_m = make_month_patterns();

// A year starting on weekday `start`: each month points to the pattern of its start and length.
constexpr orvex_year_pattern year_pattern(int32_t start, bool leap) {
  orvex_year_pattern y{};
  for (int32_t m = 1; m <= 12; ++m) {
    y.months[m] = &orvex_m.p[start][month_days(m, leap) - 28];
    start = (start + month_days(m, leap)) % 7;
  }
  return y;
}

// Common years starting Sunday to Saturday, then leap years likewise.
constexpr orvex_year_pattern ORVEX_YEAR1 = year_pattern(0, false);
constexpr orvex_year_pattern ORVEX_YEAR2 = year_pattern(1, false);
constexpr orvex_year_pattern ORVEX_YEAR3 = year_pattern(2, false);
constexpr orvex_year_pattern ORVEX_YEAR4 = year_pattern(3, false);
constexpr orvex_year_pattern ORVEX_YEAR5 = year_pattern(4, false);
constexpr orvex_year_pattern ORVEX_YEAR6 = year_pattern(5, false);
constexpr orvex_year_pattern ORVEX_YEAR7 = year_pattern(6, false);
constexpr orvex_year_pattern ORVEX_YEAR8 = year_pattern(0, true);
constexpr orvex_year_pattern ORVEX_YEAR9 = year_pattern(1, true);
constexpr orvex_year_pattern ORVEX_YEAR10 = year_pattern(2, true);
constexpr orvex_year_pattern ORVEX_YEAR11 = year_pattern(3, true);
constexpr orvex_year_pattern ORVEX_YEAR12 = year_pattern(4, true);
constexpr orvex_year_pattern ORVEX_YEAR13 = year_pattern(5, true);
constexpr orvex_year_pattern ORVEX_YEAR14 = year_pattern(6, true);
constexpr const orvex_year_pattern *kYearPatterns[14] = {
    &ORVEX_YEAR1,  &ORVEX_YEAR2,  &ORVEX_YEAR3,  &ORVEX_YEAR4, &ORVEX_YEAR5,
    &ORVEX_YEAR6,  &ORVEX_YEAR7,  &ORVEX_YEAR8,  &ORVEX_YEAR9, &ORVEX_YEAR10,
    &ORVEX_YEAR11, &ORVEX_YEAR12, &ORVEX_YEAR13, &ORVEX_YEAR14};

constexpr int32_t kFirstYearStart = 3; // 1 January 1975 was a Wednesday

constexpr std::array<const orvex_year_pattern *, ORVEX_YEAR_COUNT> make_years() {
  std::array<const orvex_year_pattern *, ORVEX_YEAR_COUNT> years{};
  int32_t start = kFirstYearStart;
  for (int32_t i = 0; i < ORVEX_YEAR_COUNT; ++i) {
    const bool leap = is_leap(ORVEX_FIRST_YEAR + i);
    years[i] = kYearPatterns[start + (leap ? 7 : 0)];
    start = (start + (leap ? 366 : 365)) % 7;
  }
  return years;
}

} // namespace

constinit const std::array<const orvex_year_pattern *, ORVEX_YEAR_COUNT> ORVEX_YEARS =
    make_years();

uint8_t orvex_day_flags(int32_t year, int32_t month, int32_t day) {
  if (month < 1 || month > 12 || day < 0 || day > 31) return 0;
  const int32_t index = year - ORVEX_FIRST_YEAR;
  if (index >= 0 && index < ORVEX_YEAR_COUNT) return (*ORVEX_YEARS[index]->months[month])[day];
  const int32_t length = month_days(month, is_leap(year));
  const int32_t start = orvex_dayweek(orvex_mdy2jul(month, 1, year));
  return day_flag(start, length, day);
}

int32_t check_business_day(int32_t year, int32_t month, int32_t day, const bdcalendar *calendar,
                           int32_t *cursor) {
  if (orvex_day_flags(year, month, day) & ORVEX_WEEKEND) return 0;
  if (!calendar || month < 1 || month > 12 || day < 1 || day > 31 || calendar->holidays.empty())
    return 1;
  if (!(calendar->masks[month][day] & (1u << ((year % 8 + 8) % 8)))) return 1;
  // In 64 bits: a day past the largest yyyymmdd integer is no holiday of any list.
  const int64_t date = int64_t{year} * 10000 + month * 100 + day;
  const std::vector<int32_t> &h = calendar->holidays;
  const int32_t top = static_cast<int32_t>(h.size()) - 1; // the closing 99999999
  int32_t i = *cursor;
  if (i > calendar->count) i = calendar->count;
  if (i > top) i = top;
  if (i < 0) i = 0; // the hint left after a search at the first holiday is -1
  if (i > 0 && h[i] > date) {
    while (i > 0 && h[i] > date) --i;
  } else {
    while (i < top && h[i] < date) ++i;
  }
  *cursor = i - 1;
  return h[i] == date ? 0 : 1;
}

namespace {

// The override as adjust_bday applies it: -1 none; 0-3 stand; the offset conventions act as
// FOLLOWING; the other conventions of the table cannot override.
int32_t normalise_override(int32_t override) {
  switch (override) {
  case BD_OFFSET:
  case BD_FOLLOWING_OFFSET: return BD_FOLLOWING;
  case BD_MFEOM: case BD_PREV_EOM: case BD_ABSOLUTE: case BD_CD_OFFSET:
  case BD_CD_OFFSET_30360: case BD_EOM_NONE: case BD_EOM_FOLLOWING: case BD_COMBINATION:
    return -1;
  default: return override;
  }
}

// The date being adjusted, its calendar and the state of the business-day search.
struct Walk {
  int32_t y, m, d;
  bool thirty;     // steps on the 30/360 calendar
  bool checks_off; // every day counts as a business day
  const bdcalendar *calendar;
  int32_t *cursor;

  // The date as yyyymmdd; 0 (no date) once a walk from the top of the integer range has left it.
  int32_t packed() const { return pack_yyyymmdd(y, m, d); }
  void step(int32_t n) {
    if (thirty) add_yyyymmdd_standard(0, n, 0, 0, &y, &m, &d);
    else add_yyyy_mm_dd_cal(&y, &m, &d, n);
  }
  bool business() const { return checks_off || check_business_day(y, m, d, calendar, cursor); }
  void to_month_end() {
    d = 1;
    if (++m > 12) m = 1, ++y;
    add_yyyy_mm_dd_cal(&y, &m, &d, -1);
  }
};

// The search: from the current day, `pass` further business days are passed in the
// direction; MFOLLOWING turns back from `remembered` when a forward step reaches a 1st.
void search(Walk &w, int32_t dir, int32_t pass, bool modified, int32_t remembered) {
  auto reached = [&] {
    if (!w.business()) return false;
    if (pass == 0) return true;
    --pass;
    return false;
  };
  if (reached()) return;
  while (dir > 0) {
    w.step(1);
    if (modified && w.d == 1) {
      w.y = remembered / 10000, w.m = remembered / 100 % 100, w.d = remembered % 100;
      dir = -1;
      break;
    }
    if (reached()) return;
  }
  while (dir < 0) {
    w.step(-1);
    if (reached()) return;
  }
}

int32_t combine(int32_t start, const businessday &record, const bdcalendar *calendar,
                int32_t override) {
  if (!record.components) return start;
  int32_t running = start;
  for (bd_component &c : *record.components) {
    if (!c.bd) continue;
    if (c.op == BD_SEQ) {
      running = adjust_bday(running, c.bd.get(), calendar, override);
      continue;
    }
    const int32_t v = adjust_bday(start, c.bd.get(), calendar, override);
    if ((c.op == BD_LATER_OF && v > running) || (c.op == BD_EARLIER_OF && v < running))
      running = v;
  }
  return running;
}

// Runs the record as another convention for one adjustment, restoring its own afterwards.
int32_t adjust_as(int32_t date, businessday &record, int8_t convention,
                  const bdcalendar *calendar, int32_t override) {
  const int8_t own = record.convention;
  record.convention = convention;
  const int32_t result = adjust_bday(date, &record, calendar, override);
  record.convention = own;
  return result;
}

} // namespace

int32_t adjust_bday(int32_t date, businessday *record, const bdcalendar *calendar,
                    int32_t override) {
  Walk w{date / 10000, date / 100 % 100, date % 100, false, false, calendar, nullptr};
  // A month outside 1-12 (also the empty date 0) has no days to walk.
  if (w.m > 12 || w.m < 1) return date;
  const int32_t ovr = normalise_override(override);
  int32_t conv = record ? int32_t{record->convention} : int32_t{BD_NONE};
  int32_t after = -1;
  if (conv >= BD_FOLLOWING && conv <= BD_MFOLLOWING) {
    if (ovr != -1) conv = ovr;
  } else if (conv >= BD_MFEOM && conv <= BD_FOLLOWING_OFFSET && ovr != -1) {
    w.checks_off = true;
    if (ovr >= BD_FOLLOWING && ovr <= BD_MFOLLOWING) after = ovr;
  }
  int32_t local_cursor = 0;
  w.cursor = record ? &record->cursor : &local_cursor;
  w.thirty = conv == BD_CD_OFFSET_30360;
  if (!w.thirty) {
    const int32_t length = orvex_daysmon(w.m, 1, w.y);
    if (w.d > length) w.d = length;
  }
  const int32_t n = record ? record->count : 0;
  int32_t result = 0;
  switch (conv) {
  case BD_FOLLOWING: search(w, 1, 0, false, 0); break;
  case BD_PRECEDING: search(w, -1, 0, false, 0); break;
  case BD_MFOLLOWING: search(w, 1, 0, true, w.packed()); break;
  case BD_MFEOM: w.to_month_end(); search(w, -1, 0, false, 0); break;
  case BD_PREV_EOM: w.d = 1; w.step(-1); search(w, -1, 0, false, 0); break;
  case BD_ABSOLUTE:
    if (n >= 1) w.d = 1, search(w, 1, n - 1, false, 0);
    break;
  case BD_CD_OFFSET:
  case BD_CD_OFFSET_30360:
    w.checks_off = true;
    [[fallthrough]];
  case BD_OFFSET:
    if (n > 0) w.step(1), search(w, 1, n - 1, false, 0);
    else if (n < 0) w.step(-1), search(w, -1, -n - 1, false, 0);
    break;
  case BD_EOM_NONE: w.to_month_end(); break;
  case BD_EOM_FOLLOWING: w.to_month_end(); search(w, 1, 0, false, 0); break;
  case BD_FOLLOWING_OFFSET:
    result = adjust_as(w.packed(), *record, BD_FOLLOWING, calendar, w.checks_off ? 0 : ovr);
    result = adjust_as(result, *record, BD_OFFSET, calendar, ovr);
    w.y = result / 10000, w.m = result / 100 % 100, w.d = result % 100;
    break;
  case BD_COMBINATION:
    result = combine(w.packed(), *record, calendar, ovr);
    w.y = result / 10000, w.m = result / 100 % 100, w.d = result % 100;
    break;
  default: break; // NONE and unknown codes: the date with its day made valid
  }
  result = w.packed();
  if (after != -1) result = adjust_as(result, *record, static_cast<int8_t>(after), calendar, -1);
  return result;
}

int32_t cmo_adjust_bday(cmo *deal, int32_t date, businessday *record, const businessday *forced,
                        const daycount *item_daycount, const daycount *deal_daycount) {
  if (date < 19760101 || date > 21741231) return date;
  int32_t method = DC_30360;
  if (deal_daycount && deal_daycount->method != DC_NOT_SET) method = deal_daycount->method;
  else if (item_daycount) method = item_daycount->method;
  if (!record) return method != DC_30360 ? adjust_bday(date, nullptr, nullptr, -1) : date;
  const bool no_roll = deal && deal->conv.no_roll;
  if ((no_roll || (forced && forced->convention == BD_NONE)) && method == DC_30360 &&
      record->convention >= BD_FOLLOWING && record->convention <= BD_MFOLLOWING)
    return date;
  const int32_t override = no_roll ? 0 : forced ? int32_t{forced->convention} : -1;
  return adjust_bday(date, record, record->calendar, override);
}
