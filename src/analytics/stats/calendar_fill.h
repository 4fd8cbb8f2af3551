// The fill pass of the calendar method: instead of a measure, the walk over a tranche's pay
// dates stores in the deal's statistics parameter record the pay date, the index date and the
// day count of every period, and projects for every index-value node of the record the index
// value of every coupon period (with the stream extended to the coupon date that follows its
// last payment).
#pragma once

#include <cstdint>

#include "analytics/stats/calendar_index.h"
#include "deal/record/deal.h"

class cm_calendar_fill : cm_calendar_index {
 public:
  // The pass over the deal's head record for the tranche and its first block (NULL for a plain
  // stream), the start date as the walk raised it and n periods. With the record's index lag L
  // the look-ups read the index a coupon period before the pay date; a positive lag keeps
  // period i's value at position i + L and fills positions 1 to L + 1 from the first period,
  // reading L to 0 further months back; a negative lag carries the stream -L months further.
  cm_calendar_fill(cmop deal, trp t, blkp b, int32_t start, int32_t n);

  // Period i (1..n) with its unadjusted pay date P, its period, its adjusted pay date D and the
  // day count in force. Moves the deal clock to the dates it visits and leaves it there.
  void period(int32_t i, int32_t P, int32_t per, int32_t D, int32_t dc);

 private:
  void take_node(const ocmot_index_values &node);
  int32_t first_countdown(int32_t i) const;
  int32_t position(int32_t i, int32_t K) const;
  double value(const ocmot_index_values &node, int32_t X, bool forced, int32_t P, int32_t K);
  void store(ocmot_index_values &node, int32_t q, double v);
  void extend(int32_t P, int32_t dc);

  ocmot_statsparam *rec_;
  int32_t lag_ = 0; // the tranche's index lag in months
  bool on_ = false;
};
