// The discount margin of a floating-rate stream: the margin over an index (or over the
// caller's explicit forecast) at which the stream, discounted at index plus margin with simple
// interest inside each coupon period, is worth a price; and the price at a margin.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The index number that stands for the handle's explicit forecast vector.
constexpr int32_t CM_DM_EXPLICIT_FCAST = 9999;

// Message texts of the explicit forecast and of an index out of range.
extern const char CM_DM_MSG_FCAST_METHOD[];
extern const char CM_DM_MSG_FCAST_VECTORS[];
extern const char CM_DM_MSG_FCAST_COUNT[];
extern const char CM_DM_MSG_FCAST_DATE[];
extern const char CM_DM_MSG_BAD_INDEX[];

// from_margin 1: `value` is a margin (percent) and the result the price (full amount);
// 0: `value` is a price and the result the margin, searched over up to eight brackets (the
// first around `guess`, only when the guess is not 0). `index` is a deal index number or 9999
// for the explicit forecast; `freq` the compounding frequency of the margin (0: the default of
// the value function). Sets the deal's `dm_index`, `dm_freq` and `stats_method` (3) and leaves
// them. 9999999.0 for a stream without periods, a margin no bracket finds, or a price that
// does not move with the margin. Raises the four explicit-forecast messages in the order
// method, vectors, count, first date, and "OCMO_STAT: bad index used in
// disc_margin_over_index #" (with the number) for an index the deal does not know, unless the
// stream is a caller-supplied record.
double cm__disc_margin(cmop deal, int32_t from_margin, double value, int32_t index, int32_t freq,
                       double guess);
