// Integer date layouts, month and day arithmetic on yyyymmdd dates, validity checks, the text
// date reader and today's date. Calendar-day arithmetic goes through the serial day numbers of
// util/serial_days.h; month lengths come from the text utilities' month table.
#include "util/calendar.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "util/serial_days.h"
#include "util/text.h"

const char *const ORVEXSYS_CDATE_ERROR = "Bad CDATE string: ";

namespace {

// Where a piece of a date sits in a layout: the value / scale, taken modulo `mod` when mod is
// not 0 (0: the piece is the whole quotient). A scale of 0 means the layout has no such piece.
// Composing a layout is the sum of each piece times its scale.
struct Piece {
  int32_t scale;
  int32_t mod;
};

struct Layout {
  Piece month, day, year;
  bool four_digit_year; // else a two-digit year widened by the century rule
};

// Indexed by layout code; entry 0 and the serial (12) are handled apart.
constexpr Layout kLayouts[] = {
    {{0, 0}, {0, 0}, {0, 0}, false},                 // 0 unused
    {{10000, 0}, {1, 100}, {100, 100}, false},       // 1 mmyydd
    {{100, 100}, {1, 100}, {10000, 0}, true},        // 2 yyyymmdd
    {{100, 0}, {0, 0}, {1, 100}, false},             // 3 mmyy
    {{10000, 0}, {100, 100}, {1, 100}, false},       // 4 mmddyy
    {{1, 100}, {0, 0}, {100, 0}, false},             // 5 yymm
    {{1000000, 0}, {10000, 100}, {1, 10000}, true},  // 6 mmddyyyy
    {{0, 0}, {0, 0}, {1, 0}, true},                  // 7 yyyy
    {{0, 0}, {0, 0}, {1, 0}, false},                 // 8 yy: the whole value is the year
    {{1, 100}, {0, 0}, {100, 0}, true},              // 9 yyyymm
    {{100, 100}, {1, 100}, {10000, 0}, false},       // 10 yymmdd
    {{10000, 0}, {0, 0}, {1, 10000}, true},          // 11 mmyyyy
};
constexpr int32_t kLastOutputLayout = DATE_MMYYYY;

// A date cut into the pieces every layout is made of.
struct DateParts {
  int32_t month = 1; // 1 where the layout has no month
  int32_t day = 1;   // 1 where the layout has no day
  int32_t yy = 0;    // two-digit year
  int32_t century = 0;
};

int32_t extract(int32_t value, Piece piece, int32_t absent) {
  if (piece.scale == 0) return absent;
  int32_t quotient = value / piece.scale;
  return piece.mod ? quotient % piece.mod : quotient;
}

// Cuts the value by its input layout; false for an unknown layout.
bool split_layout(int32_t value, int32_t layout, DateParts &p) {
  int32_t year;
  if (layout == DATE_SERIAL) {
    orvex_jul2mdy(value, &p.month, &p.day, &year);
  } else if (layout >= DATE_MMYYDD && layout <= kLastOutputLayout) {
    const Layout &l = kLayouts[layout];
    p.month = extract(value, l.month, 1);
    p.day = extract(value, l.day, 1);
    year = extract(value, l.year, 0);
    if (!l.four_digit_year) {
      p.yy = year;
      p.century = century_of_yy(year);
      return true;
    }
  } else {
    return false;
  }
  p.century = year / 100;
  p.yy = year % 100;
  return true;
}

// Composes the output layout; 0 for an unknown layout (the serial is not an output layout),
// and 0 (no date) when pieces cut from a value that is no date of its layout compose to more
// than 32 bits hold.
int32_t join_layout(const DateParts &p, int32_t layout) {
  if (layout < DATE_MMYYDD || layout > kLastOutputLayout) return 0;
  const Layout &l = kLayouts[layout];
  const int64_t year = l.four_digit_year ? int64_t{p.century} * 100 + p.yy : p.yy;
  const int64_t value =
      int64_t{p.month} * l.month.scale + int64_t{p.day} * l.day.scale + year * l.year.scale;
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

int32_t widen_yy(int32_t yy) { return century_of_yy(yy) * 100 + yy; }

int32_t serial_of(int32_t yyyymmdd) {
  return orvex_mdy2jul(yyyymmdd / 100 % 100, yyyymmdd % 100, yyyymmdd / 10000);
}

int32_t yyyymmdd_of(int32_t serial) {
  int32_t m, d, y;
  orvex_jul2mdy(serial, &m, &d, &y);
  return pack_yyyymmdd(y, m, d);
}

// Days of the month; 0 for a month outside 1-12, which the month table does not cover.
int32_t month_length(int32_t month, int32_t year) {
  return month >= 1 && month <= 12 ? orvex_days_in_month(month, year) : 0;
}

// Days of 400 Gregorian years, after which weekdays and month lengths repeat.
constexpr int64_t kCycleDays = 146097;

// A month below 1 goes straight to January: the months between have no days, so walking them
// one by one would change nothing but take as long as the month is far below 1.
int32_t next_month(int32_t month) { return month >= 12 || month < 1 ? 1 : month + 1; }
int32_t prev_month(int32_t month) { return month <= 1 ? 12 : month - 1; }

// The day lowered to the month's last day when it lies beyond it; months outside 1-12 have no
// length and keep their day.
int32_t valid_day(int32_t year, int32_t month, int32_t day) {
  if (month < 1 || month > 12) return day;
  int32_t length = month_length(month, year);
  return day > length ? length : day;
}

bool in_range(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

bool basic_yyyymmdd(int32_t date, int32_t first_year, int32_t last_year) {
  return in_range(date % 100, 1, 31) && in_range(date / 100 % 100, 1, 12) &&
         in_range(date / 10000, first_year, last_year);
}

// The month abbreviations of a text date; the index + 1 is the month.
const char *const kCdateMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL",
                                    "AUG", "SEP", "OCT", "NOV", "DEC", nullptr};

// The longest text date, "DD-MON-YYYY".
constexpr size_t kCdateMaxLength = 11;

bool all_digits(const char *text) {
  for (const char *c = text; *c; ++c)
    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
  return true;
}

// The number of a token of digits; at most 11 digits, which a long holds on this platform.
long number_of(const char *digits) { return std::strtol(digits, nullptr, 10); }

// The date of a text, or 0 when the text is refused.
int32_t parse_cdate(const char *text) {
  if (!text || std::strlen(text) > kCdateMaxLength) return 0;
  char token[kCdateMaxLength + 1];
  const char *position = text;
  if (!orvex_strtok(&position, "-", token, 0) || !all_digits(token)) return 0;
  long day = number_of(token);
  if (day < 1 || day > 31) return 0;
  if (!orvex_strtok(&position, "-", token, 0)) return 0;
  upcasestr(token);
  int32_t month = cmpclist(token, kCdateMonths) + 1;
  if (month < 1) return 0;
  if (!orvex_strtok(&position, "-", token, 0) || std::strlen(token) != 4 || !all_digits(token))
    return 0;
  long year = number_of(token);
  if (year < 1900 || year > 3000) return 0;
  if (orvex_strtok(&position, "-", token, 0)) return 0;
  return static_cast<int32_t>(year * 10000 + month * 100 + day);
}

} // namespace

int32_t pack_yyyymmdd(int64_t year, int64_t month, int64_t day) {
  const int64_t value = year * 10000 + month * 100 + day;
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int32_t>(value) : 0;
}

int32_t century_of_yy(int32_t yy) { return yy > 70 ? 19 : 20; }

int32_t orvexsys_date_convert(int32_t value, int32_t from_layout, int32_t to_layout) {
  DateParts parts;
  if (!split_layout(value, from_layout, parts)) return 0;
  return join_layout(parts, to_layout);
}

int32_t conv_yymm_to_yyyymmdd(int32_t yymm) {
  return orvexsys_date_convert(yymm, DATE_YYMM, DATE_YYYYMMDD);
}

int32_t conv_yyyymmdd_to_yymm(int32_t yyyymmdd) {
  return orvexsys_date_convert(yyyymmdd, DATE_YYYYMMDD, DATE_YYMM);
}

int32_t conv_y_m_d_to_yyyymmdd(int32_t year, int32_t month, int32_t day) {
  const int64_t wide = year < 100 ? int64_t{century_of_yy(year)} * 100 + year : year;
  return pack_yyyymmdd(wide, month, day);
}

int32_t orvexsys_yymm_addmo(int32_t yymm, int32_t months) {
  return conv_yyyymmdd_to_yymm(addmo_yyyymmdd(conv_yymm_to_yyyymmdd(yymm), months));
}

int32_t orvexsys_yymm_diff(int32_t a, int32_t b) {
  return modiff_yyyymmdd(conv_yymm_to_yyyymmdd(a), conv_yymm_to_yyyymmdd(b));
}

int32_t month_calc(int32_t mmyy) { return widen_yy(mmyy % 100) * 12 + mmyy / 100 - 1; }

int32_t month_calc_yymm(int32_t yymm) { return widen_yy(yymm / 100) * 12 + yymm % 100 - 1; }

int32_t month_calc_mmddyy(int32_t mmddyy) {
  return month_calc(mmddyy / 10000 * 100 + mmddyy % 100);
}

int32_t yyyymmdd_calc(int32_t yyyymmdd) {
  return yyyymmdd / 10000 * 12 + yyyymmdd / 100 % 100 - 1;
}

int32_t conv_yyyymmdd(int32_t month_count) {
  return pack_yyyymmdd(month_count / 12, month_count % 12 + 1, 1);
}

int32_t conv_mon_yymm(int32_t month_count) {
  return static_cast<int32_t>((int64_t{month_count} / 12 * 100 + month_count % 12 + 1) % 10000);
}

// The month-day digits move by 100 a month; whole years of 1200 are carried at once, in 64
// bits, so that any count of months is one step.
int32_t addmo_yyyymmdd(int32_t yyyymmdd, int32_t months) {
  int64_t year = yyyymmdd / 10000;
  int64_t month_day = yyyymmdd % 10000 + int64_t{100} * months;
  if (month_day > 1231) {
    const int64_t years = (month_day - 1231 + 1199) / 1200;
    year += years;
    month_day -= 1200 * years;
  }
  if (month_day < 100) {
    const int64_t years = (100 - month_day + 1199) / 1200;
    year -= years;
    month_day += 1200 * years;
  }
  return pack_yyyymmdd(year, 0, month_day);
}

// On the month-day digits the difference of two dates is 100 per month (8800 across a year
// end); adding 31 before dividing by 100 keeps a late day of the earlier month from pulling
// the quotient one month short, and c counts the year ends crossed.
// The sums are taken in 64 bits, so that values which are no dates cannot overflow them.
int32_t modiff_yyyymmdd(int32_t a, int32_t b) {
  if (a < b) return -modiff_yyyymmdd(b, a);
  const int64_t t = (int64_t{a} - b + 31) / 100;
  const int64_t c = (t + 12) / 100;
  return static_cast<int32_t>(t - 100 * c + 12 * c);
}

// A sum past the 32-bit serials lies far past any yyyymmdd integer: no date.
int32_t add_yyyymmdd_cal(int32_t yyyymmdd, int32_t days) {
  const int64_t serial = int64_t{serial_of(yyyymmdd)} + days;
  if (serial < INT32_MIN || serial > INT32_MAX) return 0;
  return yyyymmdd_of(static_cast<int32_t>(serial));
}

// Walks whole months while the day lies beyond the current month; going forward it stops as
// soon as the day is below 29, which fits every month. Whole 400-year cycles of 146,097 days,
// after which the Gregorian calendar repeats, are taken first, so that a count of any size
// costs at most one cycle's walk.
void add_yyyy_mm_dd_cal(int32_t *year, int32_t *month, int32_t *day, int32_t days) {
  // In 64 bits, so that any count of days can be added; the walk brings it back into a month.
  int64_t new_day = int64_t{*day} + days;
  if (*month >= 1 && *month <= 12) {
    int64_t cycles = 0;
    if (days >= 0 && new_day > kCycleDays + 31) cycles = (new_day - 31) / kCycleDays;
    if (days < 0 && new_day < -kCycleDays) cycles = -(-new_day / kCycleDays);
    new_day -= cycles * kCycleDays;
    *year = static_cast<int32_t>(*year + cycles * 400);
  }
  if (days >= 0) {
    while (days != 0 && new_day >= 29 && new_day > month_length(*month, *year)) {
      new_day -= month_length(*month, *year);
      if (*month >= 12) ++*year;
      *month = next_month(*month);
    }
  } else {
    while (new_day < 1) {
      if (*month <= 1) --*year;
      *month = prev_month(*month);
      new_day += month_length(*month, *year);
    }
  }
  *day = static_cast<int32_t>(new_day);
}

int32_t days_diff_yyyymmdd(int32_t a, int32_t b) { return serial_of(a) - serial_of(b); }

int32_t conv_to_valid_yyyymmdd(int32_t yyyymmdd) {
  int32_t day = yyyymmdd % 100;
  if (day < 29) return yyyymmdd;
  int32_t month = yyyymmdd / 100 % 100;
  int32_t year = yyyymmdd / 10000;
  return year * 10000 + month * 100 + valid_day(year, month, day);
}

void conv_yyyy_mm_dd_to_valid_yyyy_mm_dd(int32_t *year, int32_t *month, int32_t *day) {
  if (*day >= 31 || (*day >= 29 && *month == 2)) *day = valid_day(*year, *month, *day);
}

int32_t valid_yyyymmdd_format(int32_t yyyymmdd) {
  if (yyyymmdd == 0 || yyyymmdd == 99999999) return 1;
  return basic_yyyymmdd(yyyymmdd, 1900, 9999) ? 1 : 0;
}

int32_t valid_yyyymmdd(int32_t yyyymmdd) { return basic_yyyymmdd(yyyymmdd, 1970, 2199) ? 1 : 0; }

int32_t valid_yyyymmdd_with_31(int32_t yyyymmdd) {
  if (!valid_yyyymmdd(yyyymmdd)) return 0;
  int32_t month = yyyymmdd / 100 % 100;
  bool short_month = month == 2 || month == 4 || month == 6 || month == 9 || month == 11;
  return short_month && yyyymmdd % 100 == 31 ? 0 : 1;
}

int32_t orvexsys_cdate(const char *text, orvexsys_errfcn_t errfcn, void *errarg) {
  if (int32_t date = parse_cdate(text)) return date;
  std::string message = ORVEXSYS_CDATE_ERROR;
  if (text) message.append(text, strnlen(text, kCdateMaxLength));
  orvexsys ctx{errfcn, errarg, nullptr};
  orvexsys_errdie(message.c_str(), &ctx, nullptr);
  return 0;
}

void time_use_at(std::time_t when, int32_t *month, int32_t *day, int32_t *year) {
  std::tm local{};
  if (!localtime_r(&when, &local)) {
    *month = *day = *year = 0;
    return;
  }
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
  *year = local.tm_year + 1900;
}

void time_use(int32_t *month, int32_t *day, int32_t *year) {
  time_use_at(std::time(nullptr), month, day, year);
}

int32_t today_yyyymmdd() {
  int32_t month, day, year;
  time_use(&month, &day, &year);
  return year * 10000 + month * 100 + day;
}
