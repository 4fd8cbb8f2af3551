// The number of level payments that retire a balance: the annuity term behind a CONSTANT_PMT
// amortisation and the remaining term of a pool that stands for a cluster of loans.
#pragma once

#include "deal/record/deal.h"

// The periodic rates at or below this retire nothing within a sensible term.
constexpr double CMO_REMTERM_MIN_RATE = 1e-12;

// The number of payments of `payment` at the periodic rate `rate` (a fraction) that retire
// `balance`, paid at the end of each period: -ln(1 - balance * rate / payment) / ln(1 + rate).
// -1 when the rate is too small, and -1 as well when the payment does not even cover the first
// period's interest (the logarithm has no value there; the caller then keeps its own term).
double cm_calc_pool_remterm(cmop deal, double balance, double rate, double payment);
