// The index walk of the calendar method: for a period of a tranche's pay-date walk, the end of
// its coupon period, the index date of that coupon period and the index a look-up reads. The
// fill pass of the statistics parameter record and the discounting over a projected index
// (discount margin, hedge leg) work period by period on it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The clock's index dates, put back at the end of the scope.
class cm_index_dates_scope {
 public:
  explicit cm_index_dates_scope(cmop deal);
  ~cm_index_dates_scope();
  cm_index_dates_scope(const cm_index_dates_scope &) = delete;
  cm_index_dates_scope &operator=(const cm_index_dates_scope &) = delete;

 private:
  cmo_clock &c_;
  int32_t d1_, d2_, per_;
};

class cm_calendar_index {
 protected:
  // The walk over n periods for the tranche and its first block (NULL: a plain stream, and no
  // tranche either).
  cm_calendar_index(cmop deal, trp t, blkp b, int32_t n);

  // What a look-up reads: the index, its sub-name and whether the block's own coupon terms
  // (tranche information and block) go with it.
  struct index_choice {
    int32_t index = 0;
    const char *subname = nullptr;
    bool own = false;
  };

  // Period `per` ends a coupon period (every period of a plain stream does).
  bool ends_coupon(int32_t per) const;
  // The coupon-period test by the block's nominal-pay or frequency rule alone.
  bool nominal_coupon(int32_t per) const;
  // The date with its day replaced by the day of the block's NEXT pay date, when it has one.
  int32_t next_day(int32_t date) const;
  // The block's pay frequency in months (at least 1).
  int32_t pay_freq() const;
  // The pay date E that ends the coupon period of period i (unadjusted date P, period per); the
  // clock is left standing at E.
  int32_t coupon_end(int32_t i, int32_t P, int32_t per);
  // The index date of the coupon period that ends at E (the clock standing at E). With
  // `first_periods` the first coupon periods of a deal whose index values were neither loaded
  // nor used take the index as of the period the run starts projecting from (`forced` tells).
  int32_t index_date_of(int32_t E, bool first_periods, bool &forced);
  // The index a look-up for `index` reads: the block's coupon index for its own index, for the
  // tranche's-own-index node and for its floor node (or with `use_own`); the handle's sub-name
  // replaces the coupon terms' unless `use_own`.
  index_choice choose(int32_t index, bool use_own) const;
  // The positive start value of an index the first coupon periods take when they are forced.
  double start_value(int32_t index, bool forced) const;

  cmop deal_;
  trp t_;
  blkp b_;
  int32_t n_;
};

// The clock moved to the date and its period.
void cm_calendar_set_clock(cmop deal, int32_t date, int32_t per);

// Period `per` ends a coupon period of the block: a nominal pay period, a period where its
// INTPAY_WHEN condition evaluated at that period holds, or one the deal-wide dates and periods
// make a due period (pay-every-period or paid-down date, termination, redemption with bit 1).
// The calendar walks periods with the clock moved to each; the INTPAY_WHEN value cached at the
// start of the run's current period stands for no period it asks about.
bool cm_calendar_ends_coupon(cmop deal, blkp b, int32_t per);

// The index-value nodes that stand for the block's own coupon index and for its floor.
bool cm_is_block_index_node(int32_t index);
