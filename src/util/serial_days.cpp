// Serial day numbers, month lengths, validity and comparison of month/day/year dates.
//
// The serial formula counts 365 days a year plus the Gregorian leap days of the years before,
// and the days of the months before with 31 days each less a correction k for the short months;
// for March to December k is the integer part of 0.4 x month + 2.3, computed here as
// (4 x month + 23) / 10, which is the same integer for every month and needs no floating point.
#include "util/serial_days.h"

#include <cmath>
#include <cstdint>

namespace {

// Days at the end of each month of a common year; index 0 is unused.
constexpr int32_t kZday[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// The serial formula in 64 bits. Every serial of 32 bits lies in a year of at most about
// 5.9 million, where the 32-bit sums of the formula would already overflow; the 64-bit form is
// exact for any three 32-bit fields.
int64_t serial64(int64_t month, int64_t day, int64_t year) {
  int64_t prior = year;
  int64_t k = 0;
  if (month < 3) {
    prior = year - 1;
  } else {
    k = (4 * month + 23) / 10;
  }
  return 365 * year + 31 * (month - 1) + day + prior / 4 - prior / 100 + prior / 400 - k - 693960;
}

// Serial number of 1 January of the year.
int64_t new_year_serial(int64_t year) { return serial64(1, 1, year); }

// A day beyond its month's length lowered to that length.
int32_t capped_day(int32_t month, int32_t day, int32_t year) {
  int32_t length = orvex_daysmon(month, day, year);
  return day > length ? length : day;
}

} // namespace

// Fields so far out that their serial does not fit 32 bits give the serial's low 32 bits.
int32_t orvex_mdy2jul(int32_t month, int32_t day, int32_t year) {
  return static_cast<int32_t>(serial64(month, day, year));
}

// The year is first estimated from the mean Gregorian year and then corrected against the serial
// of its 1 January, so the result is exact for every serial; the month follows from the
// cumulative month ends of zday with the leap day added from March on.
void orvex_jul2mdy(int32_t serial, int32_t *month, int32_t *day, int32_t *year) {
  auto y = static_cast<int64_t>(1900 + std::floor((int64_t{serial} - 1) / 365.2425));
  while (new_year_serial(y) > serial) --y;
  while (new_year_serial(y + 1) <= serial) ++y;
  auto day_of_year = static_cast<int32_t>(serial - new_year_serial(y)); // 0 for 1 January
  // The leap day is read off the year's length in the formula rather than orvex_leapyear, so
  // the inverse stays exact before year 1, where the formula's truncating divisions place
  // leap days of their own.
  int32_t leap = new_year_serial(y + 1) - new_year_serial(y) == 366 ? 1 : 0;
  int32_t m = 1;
  while (m < 12 && day_of_year >= kZday[m] + (m >= 2 ? leap : 0)) ++m;
  int32_t before = m == 1 ? 0 : kZday[m - 1] + (m - 1 >= 2 ? leap : 0);
  *month = m;
  *day = day_of_year - before + 1;
  *year = static_cast<int32_t>(y);
}

int32_t zday(int32_t month) { return month >= 1 && month <= 12 ? kZday[month] : 0; }

// The remainder is taken non-negative so that serials before 1900 (negative numbers) still give
// a weekday 0 to 6; for serial 0 and above this is the plain remainder by 7.
int32_t orvex_dayweek(int32_t serial) { return ((serial % 7) + 7) % 7; }

int32_t orvex_leapyear(int32_t year) {
  return year >= 1 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0) ? 1 : 0;
}

int32_t orvex_daysmon(int32_t month, int32_t /*day*/, int32_t year) {
  if (month < 1 || month > 12) return 0;
  if (month == 2) return 28 + orvex_leapyear(year);
  return kZday[month] - kZday[month - 1];
}

int32_t orvex_vaiddat(int32_t month, int32_t day, int32_t year) {
  return month >= 1 && month <= 12 && day >= 1 && day <= orvex_daysmon(month, day, year) &&
                 year >= 1900 && year <= 2500
             ? 1
             : 0;
}

int32_t orvex_endmont(int32_t month, int32_t day, int32_t year) {
  return day >= 28 && day == orvex_daysmon(month, day, year) ? 1 : 0;
}

int32_t mbs_cmp_date(int32_t month_a, int32_t day_a, int32_t year_a, int32_t month_b,
                     int32_t day_b, int32_t year_b, int32_t relation) {
  int32_t a = orvex_mdy2jul(month_a, capped_day(month_a, day_a, year_a), year_a);
  int32_t b = orvex_mdy2jul(month_b, capped_day(month_b, day_b, year_b), year_b);
  switch (relation) {
  case MBS_CMP_LT: return a < b;
  case MBS_CMP_LE: return a <= b;
  case MBS_CMP_GT: return a > b;
  case MBS_CMP_GE: return a >= b;
  case MBS_CMP_EQ: return a == b;
  case MBS_CMP_NE: return a != b;
  default: return 0;
  }
}

int32_t orvexsys_datecmp_LT(int32_t month_a, int32_t day_a, int32_t year_a, int32_t month_b,
                            int32_t day_b, int32_t year_b) {
  if (year_a != year_b) return year_a < year_b;
  if (month_a != month_b) return month_a < month_b;
  int32_t last = orvex_daysmon(month_a, day_a, year_a);
  if (day_a >= last && day_b >= last) return 0;
  return day_a < day_b;
}
