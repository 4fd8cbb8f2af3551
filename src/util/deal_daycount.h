// The day counts of the deal model: the deal language's day-count methods, their per-period
// method vectors and year denominators, the deal's own 30/360 arithmetic, and the 30/360 and
// month steps that end on a real date.
//
// Method codes (index in `blk_daycount_list`) and the market conventions they are:
//   0 30360        the deal's 30/360 (`diff_yyyymmdd`, below), year 360. Close to 30/360 US
//                  (SIFMA): an earlier day at a month end counts as the 30th, but a later 31st
//                  stays 31 unless the earlier day was a month end too, and a later February end
//                  is never raised. `cm_daycount` also rounds 28 or 29 days between two equal
//                  month-end-ish days (28 February to 28 March) up to 30.
//   1 ACTUAL360    actual/360 (basis 7).
//   2 ACTUAL365    actual/365 fixed (basis 8).
//   3 ACTUALACTUAL actual days (basis 9) over a year length chosen by the deal's actual/actual
//                  denominator method: WAVG (day-weighted over the calendar years the accrual
//                  spans, ISDA-like), ACCRUAL_END or ACCRUAL_BEGIN (the leap year of that end).
//   4 30365        the deal's 30/360 without month rounding, year 365.
//   5 ACTUALCY360  actual days without 29 February (basis 11), year 360.
//   6 ACTUALCY365  actual days without 29 February (basis 11), year 365 ("NL/365").
//   7 VECTOR       each period its own method, from the record's vector.
// Before an actual count a day above 28 is lowered to its month's length.
#pragma once

#include <cstdint>
#include <vector>

struct cmo;

enum : uint8_t {
  DC_30360 = 0,
  DC_ACTUAL360 = 1,
  DC_ACTUAL365 = 2,
  DC_ACTUALACTUAL = 3,
  DC_30365 = 4,
  DC_ACTUALCY360 = 5,
  DC_ACTUALCY365 = 6,
  DC_VECTOR = 7,
  DC_NOT_SET = 255, // an override record whose method is not set
};

// Actual/actual denominator methods (deal setting ACTUALACTUAL_DENOM_METHOD, index in
// `actualactual_denom_list`).
enum : uint8_t {
  DC_DENOM_WAVG = 0,
  DC_DENOM_ACCRUAL_END = 1,
  DC_DENOM_ACCRUAL_BEGIN = 2,
};

// Keyword tables, NULL-terminated, index = code; `blk_daycount_vals` holds the value each method
// keyword stands for inside a per-period vector (VECTOR itself is -999).
extern const char *const blk_daycount_list[];
extern const int32_t blk_daycount_vals[];
extern const char *const actualactual_denom_list[];

// A day-count record, built by the deal parser. An absent record means method 0.
struct daycount {
  uint8_t method = DC_30360;
  uint8_t bond = 0;            // the keyword BOND preceded the method
  int32_t last = 0;            // last index of `vector`
  std::vector<int32_t> vector; // VECTOR only: method codes of periods 0 to `last`
};
using daycountp = daycount *;

// The deal's 30/360 days from b to a (signed; b after a gives minus the count from a to b).
int32_t diff_yyyymmdd(int32_t a, int32_t b);

// Adds n days on the 30/360 calendar, where every month has 30 days and results have a day of 1
// to 30 (February included). With `packed` the date is taken from and returned as yyyymmdd;
// without it the three fields are used and updated in place and the date is returned unchanged.
// A packed result past what a yyyymmdd integer holds is 0 (no date).
// For n > 0 the start day is first normalised: a 31st becomes the 30th, and with the month-end
// flag a February end becomes the 30th. For n < 0 only a 31st whose result would be a 30th is
// taken as the 30th (so the 31st minus one day is the 29th).
int32_t add_yyyymmdd_standard(int32_t date, int32_t n, int32_t month_end, int32_t packed,
                              int32_t *year, int32_t *month, int32_t *day);
// n 30/360 days with the month-end flag, made a real date (20050130 + 30 is 20050228).
int32_t add_yyyymmdd_valid(int32_t date, int32_t n);
// n months with the day lowered to the target month's length.
int32_t addmo_yyyymmdd_valid(int32_t date, int32_t months);

// Days from the earlier to the later date by method code 0 to 6; codes other than 1, 2, 3, 5
// and 6 count with diff_yyyymmdd.
int32_t cmo_daycount_orig(int32_t method, int32_t later, int32_t earlier);
// The method in force for a period: the override when present and set (below 255), else the
// record, else 0; VECTOR takes the period's entry (0 for a negative period, the last entry for a
// period beyond the vector).
int32_t cm_daycount_method(const daycount *record, const daycount *override, int32_t period);
// Days of the accrual from the earlier to the later date by the method in force, with the month
// rounding of method 0.
int32_t cm_daycount(const daycount *record, const daycount *override, int32_t period,
                    int32_t later, int32_t earlier);
// The year denominator of an accrual of `days` ending at `end` by the method in force. A method
// outside 0 to 6, or a denominator method above 2 for ACTUALACTUAL, raises
// "CMO_DAYCOUNT_DENOM: bad daycount_method" (with the method) as an error of the deal; should
// the error come back, the denominator is 1.0. A NULL deal counts as denominator method WAVG.
double cmo_daycount_denom(cmo *deal, const daycount *record, const daycount *override,
                          int32_t period, int32_t end, int32_t days);
// The year fraction from the earlier to the later date (period 0).
double cmo_frac_till_next(cmo *deal, int32_t earlier, int32_t later, const daycount *record,
                          const daycount *override);
