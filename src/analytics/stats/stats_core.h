// The statistics value function: the present value, or a time-weighted present value, of the
// statistics stream at a rate, as the deal's statistics method asks. Every tranche measure
// evaluates it, directly or through the root finder.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The frequency yields are quoted at: the handle's statistics frequency while a statistics call
// runs and it is positive, else 2.
int32_t cm_stats_yield_freq(cmop deal);

// The value of the deal's `stats_method` at the rate (a yield in percent; a margin for the
// discount margin). For a tranche (and the first tranche) the calendar method discounts the
// utility memory block's cash flows from the statistics settlement date; for a caller-supplied
// stream (`stats_trno` -998) the per-period core discounts the handle's parameter record.
double cmo_stats_docalc(cmop deal, double rate);

// The per-period core over the record `rec` (the override of `own` when it has one): methods 0
// to 3 of `own`'s `sp_method` at `own`'s frequency, t by the record's day counts from its start
// date (method 3: from the last reset, at the record's index vectors or the caller's forecast
// plus the margin `rate`). 9999999.0 when the record's per-period day counts are missing, a base
// is within 1e-9 of 0 (at or below 0 for the weighted sums), the margin's index vector is
// missing or empty, a margin discount factor is not positive, the sum passes 1e20, or the curve
// lookup of a present value at a spread over the yield curve (`sp_use_yldcrv` of own: the base
// of period i is 1 + (rate + yield at t_i) / (100 f), on the curve of own's `sp_ocmop`) was
// refused and came back.
double cm_stats_calc(cmop deal, ocmot_statsparam *own, ocmot_statsparam *rec, double rate);

// The value function in the form the root finder calls (`ctx` is the deal).
double cm_stats_docalc_fcn(void *ctx, double rate);
