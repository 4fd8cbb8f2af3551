// The effective coupon of a monthly stream: the coupon rate, paid monthly on each month's
// opening balance, at which the stream is worth its price at a given yield. Works on plain
// vectors; reads no deal.
#pragma once

#include <cstdint>

// The present value of cf[1..n] at `yield` (percent a year, compounded `freq` times), the first
// flow discounted by the delay alone and each later one by a further month: x = 1 + yield /
// (100 freq), month factor sign(x) |x|^(freq / 12), delay factor sign(x) |x|^(delay freq / 360).
// 9999999.0 when x is within 1e-9 of 0 or a running value exceeds 1e20.
double cmbs__calc_pv(const double *cf, int32_t n, double yield, int32_t freq, int32_t delay);

// The coupon c (percent a year) that solves price + c/1200 x balance[0] x accrued/30 =
// PV(principal) + c/1200 x PV(opening balances), both present values at the monthly equivalent
// of the semi-annual `yield` with `delay` days: principal[1..n] is the principal of each month,
// balance[0..n-1] the balance each month starts with. 9999999.0 when a present value cannot be
// computed, or the balances are worth 0 (with the accrued interest taken off: 0 too).
double cm_effective_coupon(double price, double yield, int32_t n, const double *principal,
                           const double *balance, int32_t accrued_days, int32_t delay_days);
