// The rates the calendar method discounts at over a projected index: for the discount margin
// (mode 3) every coupon period's index value (plus the margin, added by the discounting), for a
// hedge leg (mode 103) the value a deal expression gives for the period.
#pragma once

#include <cstdint>

#include "analytics/stats/calendar_index.h"
#include "deal/record/deal.h"

class cm_calendar_margin : cm_calendar_index {
 public:
  // The walk over n periods of the tranche and its first block (either NULL: a plain stream)
  // for `mode` 3 or 103; `rate` is the margin in percent (mode 3) or the number of the deal
  // expression (mode 103, cut to an integer).
  cm_calendar_margin(cmop deal, trp t, blkp b, int32_t mode, int32_t n, double rate);

  // False for the discount margin of a plain stream over an index other than the caller's
  // forecast, and for a hedge leg whose expression number names no expression: nothing is
  // discounted then.
  bool computable() const { return computable_; }
  // The margin added to every index value (0 for a hedge leg).
  double margin() const { return margin_; }
  // Compounding frequency of the rates: the deal's margin frequency when positive, else the
  // handle's yield frequency inside a statistics call when positive, else 12.
  int32_t freq() const;
  // Period i (of unadjusted pay date P and period per) ends a coupon period.
  bool ends(int32_t i, int32_t per) const;
  // The index value (or expression value) of period i's coupon period. Moves the deal clock to
  // the end of the coupon period and leaves it there; the clock's index dates are put back.
  double value(int32_t i, int32_t P, int32_t per);

 private:
  double index_value(int32_t X, int32_t E, bool forced);

  int32_t mode_;
  double margin_ = 0.0;
  exprp expr_ = nullptr;
  int32_t lag_ = 0; // the tranche's index lag as the margin applies it
  bool computable_ = true;
};
