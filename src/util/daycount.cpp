// Day counts of the basis codes. A table gives each code its way of counting and its year
// length; the 30-day variants differ only in how they adjust the two dates before the 30-day
// formula, so each variant is one small adjustment function.
#include "util/daycount.h"

#include <cmath>

#include "util/serial_days.h"

namespace {

// How a basis code counts the days of a period.
enum class Count {
  none,          // unsupported code: 0 days
  thirty_us,     // codes 1-3
  thirty_e,      // codes 4-6
  actual,        // codes 7, 8, 9, 12, 14
  thirty_eplus,  // code 10
  actual_noleap, // code 11
  thirty_month,  // code 13
  thirty_e_isda, // code 15
};

// How a basis code measures its year; `leap` is 365 or 366 by the leap year of the given year.
enum class Year { leap, d360, d365, d366 };

struct BasisRule {
  Count count;
  Year year;
};

// Indexed by basis code; codes beyond the table behave as code 0.
constexpr BasisRule kBasis[] = {
    {Count::none, Year::leap},           // 0 unsupported
    {Count::thirty_us, Year::d360},      // 1 30/360 US
    {Count::thirty_us, Year::d365},      // 2 30/365
    {Count::thirty_us, Year::leap},      // 3 30/actual
    {Count::thirty_e, Year::d360},       // 4 30E/360
    {Count::thirty_e, Year::d365},       // 5 30E/365
    {Count::thirty_e, Year::leap},       // 6 30E/actual
    {Count::actual, Year::d360},         // 7 actual/360
    {Count::actual, Year::d365},         // 8 actual/365 fixed
    {Count::actual, Year::leap},         // 9 actual/actual
    {Count::thirty_eplus, Year::d360},   // 10 30E+/360
    {Count::actual_noleap, Year::d365},  // 11 actual/365 without leap days
    {Count::actual, Year::leap},         // 12 actual/actual, year-long coupon
    {Count::thirty_month, Year::d360},   // 13 30/360, 1st to month end as whole months
    {Count::actual, Year::d366},         // 14 actual/366
    {Count::thirty_e_isda, Year::d360},  // 15 30E/360 ISDA
};
constexpr int32_t kBasisCount = sizeof kBasis / sizeof kBasis[0];

const BasisRule &rule_of(int32_t basis) {
  return basis >= 1 && basis < kBasisCount ? kBasis[basis] : kBasis[0];
}

// The two dates of a 30-day count, adjusted in place by the variant's rule.
struct Thirty {
  int32_t d1, m1, y1, d2, m2, y2;
  int32_t days() const { return (y2 - y1) * 360 + (m2 - m1) * 30 + (d2 - d1); }
};

// The last day of February, or any later day given for February.
bool february_end(int32_t month, int32_t day, int32_t year) {
  return month == 2 && day >= orvex_daysmon(2, day, year);
}

void adjust_thirty_us(Thirty &t) {
  bool feb1 = february_end(t.m1, t.d1, t.y1);
  if (feb1 && february_end(t.m2, t.d2, t.y2)) t.d2 = 30;
  if (t.d1 >= 31 || feb1) t.d1 = 30;
  if (t.d2 >= 31 && t.d1 >= 30) t.d2 = 30;
}

void adjust_thirty_e(Thirty &t) {
  if (t.d1 > 30) t.d1 = 30;
  if (t.d2 > 30) t.d2 = 30;
}

void adjust_thirty_eplus(Thirty &t) {
  if (t.d1 > 30) t.d1 = 30;
  if (t.d2 > 30) {
    t.d2 = 1;
    t.m2 += 1;
  }
}

// A period that starts on the 1st and ends on a month end counts its months whole, by moving
// the end to the 1st of the next month.
void adjust_thirty_month(Thirty &t) {
  bool later_month_end = orvex_endmont(t.m2, t.d2, t.y2) != 0;
  if (t.d1 > 30) t.d1 = 30;
  if (t.d1 == 1 && later_month_end) {
    t.d2 = 1;
    t.m2 += 1;
  } else if (t.d2 > 30) {
    t.d2 = 30;
  }
}

void adjust_thirty_e_isda(Thirty &t) {
  if (t.d1 >= 31 || february_end(t.m1, t.d1, t.y1)) t.d1 = 30;
  if (t.d2 >= 31 || february_end(t.m2, t.d2, t.y2)) t.d2 = 30;
}

// The 29 Februaries after `from` up to and including `to` (from <= to, both serials).
int32_t leap_days_between(int32_t from, int32_t to) {
  int32_t m, d, y1, y2;
  orvex_jul2mdy(from, &m, &d, &y1);
  orvex_jul2mdy(to, &m, &d, &y2);
  int32_t count = 0;
  for (int32_t y = y1; y <= y2; ++y) {
    if (!orvex_leapyear(y)) continue;
    int32_t leap_day = orvex_mdy2jul(2, 29, y);
    if (leap_day > from && leap_day <= to) ++count;
  }
  return count;
}

} // namespace

int32_t orvex_daydiff(int32_t month1, int32_t day1, int32_t year1, int32_t month2, int32_t day2,
                      int32_t year2, int32_t basis) {
  Thirty t{day1, month1, year1, day2, month2, year2};
  int32_t s1 = orvex_mdy2jul(month1, day1, year1);
  int32_t s2 = orvex_mdy2jul(month2, day2, year2);
  switch (rule_of(basis).count) {
  case Count::none: return 0;
  case Count::actual: return s2 - s1;
  case Count::actual_noleap:
    // A reversed period loses its leap days with the sign of the count.
    return s2 >= s1 ? s2 - s1 - leap_days_between(s1, s2) : s2 - s1 + leap_days_between(s2, s1);
  case Count::thirty_us: adjust_thirty_us(t); break;
  case Count::thirty_e: adjust_thirty_e(t); break;
  case Count::thirty_eplus: adjust_thirty_eplus(t); break;
  case Count::thirty_month: adjust_thirty_month(t); break;
  case Count::thirty_e_isda: adjust_thirty_e_isda(t); break;
  }
  return t.days();
}

int32_t orvex_daysyr(int32_t year, int32_t basis) {
  switch (rule_of(basis).year) {
  case Year::d360: return 360;
  case Year::d365: return 365;
  case Year::d366: return 366;
  case Year::leap: break;
  }
  return 365 + orvex_leapyear(year);
}

double orvex_fracann(int32_t month1, int32_t day1, int32_t year1, int32_t month2, int32_t day2,
                     int32_t year2, int32_t basis) {
  double days = orvex_daydiff(month1, day1, year1, month2, day2, year2, basis);
  return days / std_coup_length(1, basis, month2, day2, year2 - 1, month2, day2, year2, 0);
}

double std_coup_length(int32_t frequency, int32_t basis, int32_t month1, int32_t day1,
                       int32_t year1, int32_t month2, int32_t day2, int32_t year2,
                       int32_t whole_year) {
  bool actual_period = basis == 3 || basis == 6 || basis == 9;
  if (actual_period && !whole_year)
    return orvex_daydiff(month1, day1, year1, month2, day2, year2, basis);
  if (frequency == 0) return 0.0;
  if (actual_period) return 365.25 / frequency;
  return static_cast<double>(orvex_daysyr(year1, basis)) / frequency;
}

int32_t orvex_day31fx(int32_t month, int32_t day, int32_t year, int32_t basis) {
  Count count = rule_of(basis).count;
  bool thirty = count != Count::none && count != Count::actual && count != Count::actual_noleap;
  if (thirty && month != 0 && day != 0 && year >= 1901 && day >= 31) return 30;
  return day;
}

// Counted days are not monotone in calendar days under the 30-day codes (the 31st counts like
// the 30th, a February end may jump), so the search walks one calendar day at a time. Forward,
// a count that jumps past n gives the day before the jump; backward, the first day whose count
// reaches n or below.
int32_t orvex_adddays(int32_t month, int32_t day, int32_t year, int32_t n, int32_t basis) {
  if (!orvex_vaiddat(month, day, year)) return 0;
  int32_t serial = orvex_mdy2jul(month, day, year);
  if (n == 0) return serial;
  int32_t step = n > 0 ? 1 : -1;
  for (int32_t s = serial + step;; s += step) {
    int32_t m, d, y;
    orvex_jul2mdy(s, &m, &d, &y);
    if (!orvex_vaiddat(m, d, y)) return 0;
    int32_t counted = orvex_daydiff(month, day, year, m, d, y, basis);
    if (counted == n) return s;
    if (n > 0 && counted > n) return s - 1;
    if (n < 0 && counted < n) return s;
  }
}

double mdy_conversion(double value, int32_t from_unit, int32_t basis, int32_t to_unit) {
  double year_length = orvex_daysyr(0, basis);
  double raw = value;
  if (from_unit == MDY_YEARS) raw = value * year_length;
  else if (from_unit == MDY_MONTHS) raw = value / 12 * year_length;
  // Whole days, truncated toward zero as a conversion to an integer would, but kept in a double
  // so that a length of more days than 32 bits hold is not undefined.
  const double days = std::trunc(raw + 0.499);
  if (to_unit == MDY_YEARS) return days / year_length;
  if (to_unit == MDY_MONTHS) return days / year_length * 12;
  return days;
}
