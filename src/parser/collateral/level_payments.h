// Level payments of a pool: the payment that retires a balance over a number of periods, and the
// number of periods a payment needs. Rates are periodic fractions (a monthly rate for a monthly
// pool). Used by the collateral lines (remaining terms, CONSTANT_PMT amortisation) and by pool
// clustering (the schedule of a representative pool).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The level payment that retires `balance` in `periods` payments at the periodic rate `rate`:
// balance * rate * f / (f - 1) with f = (1 + rate)^periods; balance / periods (0 for no periods)
// when the rate is practically 0 (|f - 1| < 1e-8). With `integer_power` set f takes the integer
// part of `periods` as its power; otherwise a non-positive 1 + rate gives f = 0.
double cm_calc_pool_curpmt(cmop deal, double balance, double rate, double periods,
                           int32_t integer_power);

// The number of payments of `payment` at the periodic rate `rate` that retire `balance`:
// (ln q - ln(q - balance)) / ln(1 + rate) with q = payment / rate. -1 when the rate is at most
// 1e-10 or the payment does not cover more than the interest (q - balance not above 1e-30).
double cm_calc_pool_remterm(cmop deal, double balance, double rate, double payment);
