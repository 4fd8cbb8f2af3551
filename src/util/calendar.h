// Arithmetic on dates kept as plain integers: conversion between the integer layouts of deal,
// update and pool files, whole-month and calendar-day arithmetic, validity checks, the reading
// of a text date such as 05-JAN-2005 and today's date.
//
// `yyyymmdd` is year x 10000 + month x 100 + day (0: no date, 99999999: open-ended); `yymm` is
// the two-digit year x 100 + month by which update files are named; a running month count is
// year x 12 + month - 1. A two-digit year is widened by the century rule: above 70 it is 19xx,
// any other 20xx (71-99 are 1971-1999, 0-70 are 2000-2070). Nothing here checks a day against
// its month's length unless the function says so. A result that no 32-bit yyyymmdd integer can
// hold (values far past any calendar) is 0, no date. Nothing keeps state or allocates.
#pragma once

#include <cstdint>
#include <ctime>

#include "util/alloc.h"

// Layout codes of orvexsys_date_convert (12 is input only).
enum : int32_t {
  DATE_MMYYDD = 1,
  DATE_YYYYMMDD = 2,
  DATE_MMYY = 3,
  DATE_MMDDYY = 4,
  DATE_YYMM = 5,
  DATE_MMDDYYYY = 6,
  DATE_YYYY = 7,
  DATE_YY = 8,
  DATE_YYYYMM = 9,
  DATE_YYMMDD = 10,
  DATE_MMYYYY = 11,
  DATE_SERIAL = 12,
};

// The century (19 or 20) of a two-digit year by the century rule.
int32_t century_of_yy(int32_t yy);

// The value re-laid from the input layout into the output layout; a missing month or day is 1.
// 0 for an input code outside 1-12 or an output code outside 1-11.
int32_t orvexsys_date_convert(int32_t value, int32_t from_layout, int32_t to_layout);
// The first day of the update-file month.
int32_t conv_yymm_to_yyyymmdd(int32_t yymm);
// The update-file month of the date (day dropped).
int32_t conv_yyyymmdd_to_yymm(int32_t yyyymmdd);
// year x 10000 + month x 100 + day, a year below 100 first widened by the century rule.
int32_t conv_y_m_d_to_yyyymmdd(int32_t year, int32_t month, int32_t day);
// year x 10000 + month x 100 + day as it stands, or 0 (no date) when that does not fit 32 bits:
// far past the calendar's range a yyyymmdd integer cannot be written, and a wrapped value would
// pass for some other date.
int32_t pack_yyyymmdd(int64_t year, int64_t month, int64_t day);
// The update-file month n months away.
int32_t orvexsys_yymm_addmo(int32_t yymm, int32_t months);
// Months from update-file month b to a.
int32_t orvexsys_yymm_diff(int32_t a, int32_t b);

// Running month counts of an mmyy, yymm, mmddyy and yyyymmdd date.
int32_t month_calc(int32_t mmyy);
int32_t month_calc_yymm(int32_t yymm);
int32_t month_calc_mmddyy(int32_t mmddyy);
int32_t yyyymmdd_calc(int32_t yyyymmdd);
// The first of the month of a running month count, as yyyymmdd and as yymm.
int32_t conv_yyyymmdd(int32_t month_count);
int32_t conv_mon_yymm(int32_t month_count);

// The date n months away with the same day of month, even where the target month is shorter
// (31 January plus one month is 20050231).
int32_t addmo_yyyymmdd(int32_t yyyymmdd, int32_t months);
// 12 x (year a - year b) + (month a - month b); the days are ignored.
int32_t modiff_yyyymmdd(int32_t a, int32_t b);
// The date n calendar days away, through serial day numbers.
int32_t add_yyyymmdd_cal(int32_t yyyymmdd, int32_t days);
// Adds n calendar days to the three fields in place by walking month lengths.
void add_yyyy_mm_dd_cal(int32_t *year, int32_t *month, int32_t *day, int32_t days);
// Calendar days from b to a.
int32_t days_diff_yyyymmdd(int32_t a, int32_t b);

// A day of 29 or more beyond its month's length becomes the month's last day. A month outside
// 1-12 has no length and is left alone, so 0 and 99999999 pass unchanged.
int32_t conv_to_valid_yyyymmdd(int32_t yyyymmdd);
// The same rule on separate fields (days 29 and 30 can only exceed February).
void conv_yyyy_mm_dd_to_valid_yyyy_mm_dd(int32_t *year, int32_t *month, int32_t *day);

// 1 for 0 and 99999999; else 1 when day 1-31, month 1-12 and year 1900-9999.
int32_t valid_yyyymmdd_format(int32_t yyyymmdd);
// 1 when day 1-31, month 1-12 and year 1970-2199 (the day is not checked against the month).
int32_t valid_yyyymmdd(int32_t yyyymmdd);
// As valid_yyyymmdd, also refusing day 31 of the 30-day months and of February.
int32_t valid_yyyymmdd_with_31(int32_t yyyymmdd);

// The prefix of every refusal of orvexsys_cdate, followed by the first 11 characters of the text.
extern const char *const ORVEXSYS_CDATE_ERROR;

// Reads a date such as 05-JAN-2005 (day 1-31, a month abbreviation in any case, a four-digit
// year 1900-3000) as yyyymmdd. A refusal is reported through `errfcn` with `errarg` and does
// not return there; should the error function return, the result is 0 (no date).
int32_t orvexsys_cdate(const char *text, orvexsys_errfcn_t errfcn, void *errarg);

// The local date of the given time, with the four-digit year the clock gives (no two-digit
// year, so dates past 2070 stay in their century). All three are 0 when the time cannot be
// converted.
void time_use_at(std::time_t when, int32_t *month, int32_t *day, int32_t *year);
// The current local date.
void time_use(int32_t *month, int32_t *day, int32_t *year);
// Today as yyyymmdd.
int32_t today_yyyymmdd();
