// Coupon-date stepping and the bond calculator's business-day rolling.
//
// A coupon date moves by one period of its payment frequency (payments a year): 1, 2, 3, 4, 6
// and 12 step by whole months and keep the coupon day (clipped to short months, and kept on
// month ends unless told not to); 24, 52 and 365 step by days. Business days here are simple:
// every day but Sunday, Saturday unless the Saturday flag counts it, and the days of a holiday
// list (ascending serial day numbers). Deal dates use the calendar-driven conventions of the
// deal layer instead.
#pragma once

#include <cstdint>

// Moves the date one coupon period forward (inc) or back (dec) in place. The target day is the
// coupon day when it is 1 to 31, else the date's own day; a month-end date stays on month ends
// unless keep_day is set. An unsupported frequency, and a step past the 32-bit years or serials,
// sets the date to 0, 0, 0.
void orvex_inccoup(int32_t *month, int32_t *day, int32_t *year, int32_t frequency,
                   int32_t keep_day, int32_t coupon_day);
void orvex_deccoup(int32_t *month, int32_t *day, int32_t *year, int32_t frequency,
                   int32_t keep_day, int32_t coupon_day);

// Serial of the first business day on or after the date; the search gives up at the same date
// one year later, or at the last 32-bit serial, and returns that day.
int32_t date_of_next_bday(int32_t month, int32_t day, int32_t year, int32_t holiday_count,
                          const int32_t *holidays, int32_t saturday_is_bday);
// Serial of the last business day on or before the date; gives up at the same date one year
// earlier.
int32_t date_of_prev_bday(int32_t month, int32_t day, int32_t year, int32_t holiday_count,
                          const int32_t *holidays, int32_t saturday_is_bday);
// Serial of the date moved by n business days: n >= 1 rolls forward then moves n business days;
// n <= -1 rolls back (a Saturday counting as business for that roll) then moves |n| back; n = 0
// is the date's own serial.
int32_t add_n_bdays_date(int32_t month, int32_t day, int32_t year, int32_t n,
                         int32_t holiday_count, const int32_t *holidays,
                         int32_t saturday_is_bday);
// Day of month of the first business day on or after the 1st of the month.
int32_t first_bday_of_month(int32_t month, int32_t year, int32_t holiday_count,
                            const int32_t *holidays, int32_t saturday_is_bday);
