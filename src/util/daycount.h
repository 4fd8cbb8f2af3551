// Day counts between two month/day/year dates under the fifteen day-count basis codes, their
// year lengths, year fractions, coupon-period lengths and the search for the date n counted days
// away.
//
// Basis codes and the market conventions they are (D1/M1/Y1 the earlier date, D2/M2/Y2 the
// later; a 30-day count is 360 (Y2-Y1) + 30 (M2-M1) + (D2-D1) after the code's adjustments):
//   1  30/360 US, the rule of US mortgage securities (SIFMA; "30U/360", bond basis with the
//      end-of-February rules): both February ends -> D2 = 30; D1 31 or a February end -> 30;
//      D2 31 while D1 (adjusted) is 30 -> 30. The ISDA 2006 30/360 bond basis (4.16(f)) has
//      no February rules, so it differs where D1 is a February end.
//   2, 3  as 1 with a year of 365 and of 365/366 days.
//   4  30E/360, Eurobond basis (ISDA 2006 4.16(g)): D1 = min(D1, 30), D2 = min(D2, 30).
//   5, 6  as 4 with a year of 365 and of 365/366 days.
//   7  actual/360;  8  actual/365 fixed;  9 and 12  actual/actual (365/366);  14 actual/366.
//   10 30E+/360: D1 = min(D1, 30); a D2 beyond 30 rolls to the 1st of the next month.
//   11 actual/365 without leap days (each 29 February after D1 up to D2 is not counted).
//   13 30/360 in which a period from the 1st to a month end counts as whole months.
//   15 30E/360 (ISDA), 4.16(h): D1 and D2 become 30 when 31 or a February end. Unlike ISDA this
//      applies to a D2 February end even on the termination date.
// Any other code counts 0 days with a year of 365/366 days.
#pragma once

#include <cstdint>

// Days from the earlier date to the later one under the basis code; not validated and not
// reordered, so a later date before the earlier one gives a negative count.
int32_t orvex_daydiff(int32_t month1, int32_t day1, int32_t year1, int32_t month2, int32_t day2,
                      int32_t year2, int32_t basis);
// Year length of the basis code: 360, 365, 366, or 365/366 by the leap year of `year`.
int32_t orvex_daysyr(int32_t year, int32_t basis);
// Fraction of a year from the earlier to the later date: orvex_daydiff over the coupon length of
// the year that ends at the later date.
double orvex_fracann(int32_t month1, int32_t day1, int32_t year1, int32_t month2, int32_t day2,
                     int32_t year2, int32_t basis);
// Days of one coupon period. Codes 3, 6 and 9: 365.25 / frequency with the whole-year flag, else
// the day count of the period itself. Other codes: the year length / frequency. Where the
// length is divided by the frequency, a frequency of 0 gives 0.0 instead of dividing by zero.
double std_coup_length(int32_t frequency, int32_t basis, int32_t month1, int32_t day1,
                       int32_t year1, int32_t month2, int32_t day2, int32_t year2,
                       int32_t whole_year);
// The day with 31 (or more) lowered to 30 for the 30-day codes 1-6, 10, 13 and 15, when month
// and day are non-zero and the year is at least 1901; otherwise the day unchanged.
int32_t orvex_day31fx(int32_t month, int32_t day, int32_t year, int32_t basis);
// Serial of the date n counted days away under the basis code, found by stepping calendar days;
// the start's serial for n = 0; 0 for an invalid start or when a stepped day is invalid.
int32_t orvex_adddays(int32_t month, int32_t day, int32_t year, int32_t n, int32_t basis);

// Units of mdy_conversion; any other value means days.
enum : int32_t { MDY_YEARS = 0, MDY_MONTHS = 1, MDY_DAYS = 2 };

// A length in years, months or days re-expressed in another unit through whole days of the
// basis code's year length.
double mdy_conversion(double value, int32_t from_unit, int32_t basis, int32_t to_unit);
