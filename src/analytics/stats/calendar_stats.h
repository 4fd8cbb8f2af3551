// The calendar method of the statistics: a cash-flow vector discounted on the actual pay dates
// of a tranche's first block (business-day adjusted, year fractions by a day count) instead of
// on the monthly period grid.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"
#include "util/business_days.h"

// The modes (`mode`): what the walk over the pay dates computes.
enum : int32_t {
  CMO_CAL_PV = 0,         // present value at a yield (or a spread over the yield curve)
  CMO_CAL_TIME_PV = 1,    // sum of t x present value
  CMO_CAL_CONVEX_PV = 2,  // sum of t (t + 0.5) x present value
  CMO_CAL_DISC_MARGIN = 3,
  CMO_CAL_WAL = 4,        // average life on calendar times
  CMO_CAL_FILL = 5,       // fill pass of the statistics parameter record
  CMO_CAL_OPTINT_PV = 6,  // present value at the tranche's own coupon (optimal interest)
  CMO_CAL_HEDGE_LEG = 103,
};

// Periods i = 1..n of `cf` are paid on the dates of the tranche's first block from the tranche's
// first cash-flow period on (with a tranche and a statistics tranche number of 0 or more), or
// from `start` plus `delay` days on the 30/360 calendar and then monthly (without). Each date is
// moved to a business day by the calendar (or the stage in force), and t is its year fraction
// from `start` (raised to the block's settlement date when that is later) by the day count.
// Rates are in percent a year compounded `freq` times. Mode 4 works on the utility memory block
// and leaves its two side lives there (mb_wal_prin, mb_wal_int). A cash flow at or below the
// handle's cut-off counts as 0. Returns 9999999.0 for a mode outside the table, a base within
// 1e-9 of 0, a discount factor too small for its flow, or a sum above 1e20. Mode 5 is the fill
// pass of the deal's statistics parameter record (calendar_fill.h) and returns 0.0. Modes 3 and
// 103 discount every coupon period at a projected rate (calendar_margin.h): the index value plus
// the margin `rate`, or the value of deal expression number `rate`. Mode 0 with `curve` non-zero
// takes `rate` as a spread over the handle's yield curve: period i's base is
// 1 + (rate + curve yield at t_i) / (100 freq), the curve interpolated whatever the handle's
// spread method (restored on return); 9999999.0 also when the curve lookup was refused and came
// back. Mode 6 prices at the tranche's own coupon: each coupon period's rate is the memory
// block's optimal interest (its interest when it keeps none) of the period ending the coupon
// period over the balance before it and the coupon period's year fraction; flows earn simple
// interest within a coupon period and the factor compounds at coupon dates; its year fractions
// run from the statistics' stored pay dates (stats_vpaydates), and it returns 9999999.0 also
// without the block's vectors or stored pay dates, for a coupon period of no length, or for a
// factor at or below 0.
double cm_stats_docalc_using_calendar(cmop deal, trp t, int32_t mode, int32_t start, int32_t n,
                                      int32_t dc, businessday *calendar, const double *cf,
                                      mb *block_mb, double rate, int32_t freq, int32_t delay,
                                      int32_t curve);
