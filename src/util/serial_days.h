// Serial day numbers and the month/day/year calendar kernel.
//
// Dates here are three separate signed integers (month, day, four-digit year). A serial day
// number counts days in the proleptic Gregorian calendar with 1 for 1 January 1900 (a Monday)
// and 0 for 31 December 1899; its remainder by 7 is the weekday, 0 Sunday to 6 Saturday. Month
// lengths, leap years, validity, month ends and date comparisons live beside the serial numbers
// because the day counts, the coupon stepping and the date arithmetic of `yyyymmdd` integers all
// stand on them. Nothing here keeps state or allocates.
#pragma once

#include <cstdint>

// Serial day number of month, day, year; no validation (day 31 of April is 1 May's serial).
// Computed in 64 bits: fields whose serial passes 32 bits give its low 32 bits.
int32_t orvex_mdy2jul(int32_t month, int32_t day, int32_t year);
// The exact inverse of orvex_mdy2jul: sets month, day and four-digit year of the serial.
void orvex_jul2mdy(int32_t serial, int32_t *month, int32_t *day, int32_t *year);
// Days at the end of the month in a common year (31, 59, ... 365); 0 for a month outside 1-12.
int32_t zday(int32_t month);
// Weekday of a serial: 0 Sunday, 1 Monday ... 6 Saturday.
int32_t orvex_dayweek(int32_t serial);
// 1 when the year is at least 1, divisible by 4, and not by 100 unless by 400.
int32_t orvex_leapyear(int32_t year);
// Days in the month (February 29 in leap years); 0 for a month outside 1-12. The day is unused.
int32_t orvex_daysmon(int32_t month, int32_t day, int32_t year);
// 1 for month 1-12, day 1 to the month's length and year 1900-2500, else 0.
int32_t orvex_vaiddat(int32_t month, int32_t day, int32_t year);
// 1 when the day is 28 or more and equals the month's length, else 0.
int32_t orvex_endmont(int32_t month, int32_t day, int32_t year);

// Relation codes of mbs_cmp_date.
enum : int32_t {
  MBS_CMP_LT = 81,
  MBS_CMP_LE = 82,
  MBS_CMP_GT = 83,
  MBS_CMP_GE = 84,
  MBS_CMP_EQ = 85,
  MBS_CMP_NE = 86,
};

// Compares date a with date b by the relation code after lowering each day beyond its month's
// length to that length (so 31 April equals 30 April). 1 or 0; 0 for an unknown relation.
int32_t mbs_cmp_date(int32_t month_a, int32_t day_a, int32_t year_a, int32_t month_b,
                     int32_t day_b, int32_t year_b, int32_t relation);
// 1 when a comes before b by year, month, day; within one month, two days both at or beyond
// the month's last day count as equal.
int32_t orvexsys_datecmp_LT(int32_t month_a, int32_t day_a, int32_t year_a, int32_t month_b,
                            int32_t day_b, int32_t year_b);
