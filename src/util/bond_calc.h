// Numeric helpers of the bond calculator: a price as whole points and fractional ticks
// ("99-16+"), the conversion of a rate between quoting conventions through the total return of
// a period, weighted averages and an absolute value.
#pragma once

#include <cstdint>

// The result of tot_return__eq for a period it cannot convert over.
constexpr double TOT_RETURN_BAD = 9999999.0;

// Rate quotes of tot_return__eq; any other code means the rate is the total return itself.
enum : int32_t {
  RATE_QUOTE_COMPOUND = 1,   // compounded `frequency` times a year
  RATE_QUOTE_SIMPLE = 2,     // simple interest over the basis year
  RATE_QUOTE_SIMPLE_PER = 3, // simple interest by coupon periods
};

// Writes the price as "points-ticks" into `text` (at least 32 bytes) and returns it, rounded
// half a tick away from zero. A denominator of 1 or more is the ticks per point ("99-16" in
// 32nds). A negative denominator -n counts in halves of 1/n and marks an odd half with "+"
// ("99-16+"), an even one with a blank. A denominator of 0 would make no ticks at all and is
// taken as 1: whole points with "00" ticks. Points beyond 32 bits keep their digits (the text
// stops at 31 characters), and a price that is not a number is written "nan-00".
char *price_format(double price, int32_t denominator, char *text);

// Converts a rate quoted by from_quote under from_basis into to_quote under to_basis over the
// period from the start date to the end date, through the period's total return (percent).
// 9999999.0 for an invalid date, a start after the end, or a per-period quote with a frequency
// below 1; 0 for a period of 0 counted days.
double tot_return__eq(double rate, int32_t from_quote, int32_t to_quote, int32_t frequency,
                      int32_t from_basis, int32_t to_basis, int32_t start_month,
                      int32_t start_day, int32_t start_year, int32_t end_month, int32_t end_day,
                      int32_t end_year);

// The average of the n values weighted by `weights` (times `weights2` when given); the first
// value for n = 1. With n below 1 or weights that sum to 0 there is nothing to average and the
// result is 0.0.
double wtavg(int32_t n, const double *values, const double *weights, const double *weights2);

// The absolute value: a negative value times -1, any other value as it is.
double win_fabs(double value);
