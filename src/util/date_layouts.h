// Text layouts of yyyymmdd dates in reports and update files, and the conversions between
// yyyymmdd dates and serial day numbers (1 is 1 January 1900).
#pragma once

#include <cstdint>

// Writes the date into `out` by layout 0 to 10 and returns `out`; another layout leaves the text
// untouched. `out` must hold the longest layout ("September 30, 2005": 19 characters and NUL).
//   0 20050315   1 March 15, 2005   2 Mar 15, 05   3 Mar 05   4 Mar05   5 " 3/05"   6 0503
//   7 15-Mar-05  8 15-Mar-2005 (years before 2000 as 7)   9 03/15/05   10 03/15/2005
// A month outside 0-12 is written as "???".
char *fmt_yyyymmdd(char *out, int32_t date, int32_t layout);

// The serial day number of the date, or 0 when valid_yyyymmdd refuses it.
int32_t conv_yyyymmdd_to_julian(int32_t date);
// Converts n dates into serial numbers; returns n, or 0 (nothing converted) when n < 1 or either
// array is absent.
int32_t conv_vyyyymmdd_to_vjulian(int32_t n, const int32_t *dates, int32_t *serials);
// The yyyymmdd date of a serial day number.
int32_t conv_julian_to_yyyymmdd(int32_t serial);
