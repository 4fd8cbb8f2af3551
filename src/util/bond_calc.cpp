// Price text in ticks, rate conversion through the total return, weighted averages.
#include "util/bond_calc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "util/daycount.h"
#include "util/serial_days.h"

namespace {

// b ^ e, taken as 0 when the base is not positive (a loss of 100% or more has no rate).
double power_or_zero(double base, double exponent) {
  return base > 0 ? std::pow(base, exponent) : 0.0;
}

bool per_period_quote(int32_t quote) {
  return quote == RATE_QUOTE_COMPOUND || quote == RATE_QUOTE_SIMPLE_PER;
}

// The period's length in coupon periods; only the per-period quotes ask, with f >= 1.
double coupon_periods(int32_t f, double days, double year) { return days / (year / f); }

// Total return (percent) of the period from a rate of the quote.
double total_from_rate(double rate, int32_t quote, int32_t f, double days, double year) {
  switch (quote) {
  case RATE_QUOTE_COMPOUND:
    return (power_or_zero(1 + rate / 100 / f, coupon_periods(f, days, year)) - 1) * 100;
  case RATE_QUOTE_SIMPLE: return rate / year * days;
  case RATE_QUOTE_SIMPLE_PER: return rate * coupon_periods(f, days, year) / f;
  default: return rate;
  }
}

// The rate of the quote that earns the total return over the period.
double rate_from_total(double total, int32_t quote, int32_t f, double days, double year) {
  switch (quote) {
  case RATE_QUOTE_COMPOUND:
    return (power_or_zero(1 + total / 100, 1 / coupon_periods(f, days, year)) - 1) * f * 100;
  case RATE_QUOTE_SIMPLE: return total * year / days;
  case RATE_QUOTE_SIMPLE_PER: return total / 100 / coupon_periods(f, days, year) * f * 100;
  default: return total;
  }
}

// The room price_format's callers give.
constexpr size_t kPriceTextSize = 32;

} // namespace

// The points are kept as a whole double and the ticks per point in 64 bits, so that any price
// and denominator print without overflow: a price beyond 32-bit points prints its digits, a
// price that is not a number prints as the C library writes it with "00" ticks, and the text
// stops at the 31 characters the caller's buffer holds (only prices of 20 digits or more reach
// that far).
char *price_format(double price, int32_t denominator, char *text) {
  int64_t ticks_per_point = denominator >= 1 ? denominator : -2 * int64_t{denominator};
  if (denominator == 0) ticks_per_point = 1; // no ticks to count: whole points
  const char *suffix = denominator >= 0 ? "" : " ";
  double half_tick = 0.5 / static_cast<double>(ticks_per_point);
  double rounded = price >= 0 ? price + half_tick : price - half_tick;
  const double points = std::trunc(rounded) + 0.0; // + 0.0: no "-0" points
  int64_t ticks = 0;
  if (std::isfinite(rounded))
    ticks = static_cast<int64_t>((rounded - points) * static_cast<double>(ticks_per_point));
  const char *sign = "";
  if (ticks < 0) {
    ticks = -ticks;
    if (points == 0) sign = "-";
  }
  if (denominator < 0) {
    if (ticks % 2 == 1) suffix = "+";
    ticks /= 2;
  }
  std::snprintf(text, kPriceTextSize, "%s%.0f-%02lld%s", sign, points,
                static_cast<long long>(ticks), suffix);
  return text;
}

double tot_return__eq(double rate, int32_t from_quote, int32_t to_quote, int32_t frequency,
                      int32_t from_basis, int32_t to_basis, int32_t start_month,
                      int32_t start_day, int32_t start_year, int32_t end_month, int32_t end_day,
                      int32_t end_year) {
  if (!orvex_vaiddat(start_month, start_day, start_year) ||
      !orvex_vaiddat(end_month, end_day, end_year) ||
      orvex_mdy2jul(start_month, start_day, start_year) >
          orvex_mdy2jul(end_month, end_day, end_year))
    return TOT_RETURN_BAD;
  double days1 = orvex_daydiff(start_month, start_day, start_year, end_month, end_day, end_year,
                               from_basis);
  if (days1 == 0) return 0.0;
  if (per_period_quote(from_quote) && frequency < 1) return TOT_RETURN_BAD;
  double total = total_from_rate(rate, from_quote, frequency, days1,
                                 orvex_daysyr(start_year, from_basis));
  double days2 = orvex_daydiff(start_month, start_day, start_year, end_month, end_day, end_year,
                               to_basis);
  if (days2 == 0) return 0.0;
  if (per_period_quote(to_quote) && frequency < 1) return TOT_RETURN_BAD;
  return rate_from_total(total, to_quote, frequency, days2, orvex_daysyr(start_year, to_basis));
}

double wtavg(int32_t n, const double *values, const double *weights, const double *weights2) {
  if (n < 1) return 0.0;
  if (n == 1) return values[0];
  double sum = 0.0;
  double weight_sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    double w = weights[i] * (weights2 ? weights2[i] : 1.0);
    sum += values[i] * w;
    weight_sum += w;
  }
  return weight_sum == 0.0 ? 0.0 : sum / weight_sum;
}

double win_fabs(double value) { return value < 0 ? value * -1 : value; }
