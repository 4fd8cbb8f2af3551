// The deal clock borrowed for one collateral period: code that evaluates formulas for a period
// other than the current one (a loan's period, a pool period shifted onto a later collateral
// period) sets the deal period, the collateral period derived from it and the pay date, and
// gets the deal's own back on every way out, an error unwinding through it included.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

class cm_borrowed_clock {
public:
  // Collateral period `per` (deal period startper + per - 1) at pay date `paydate`.
  cm_borrowed_clock(cmop deal, int32_t per, int32_t paydate)
      : deal_(deal), curper_(deal->curper), collatper_(deal->clock.collatper),
        curdate_(deal->curdate) {
    deal->curper = deal->clock.startper + per - 1;
    deal->clock.collatper = per;
    deal->curdate = paydate;
  }
  ~cm_borrowed_clock() {
    deal_->curper = curper_;
    deal_->clock.collatper = collatper_;
    deal_->curdate = curdate_;
  }
  cm_borrowed_clock(const cm_borrowed_clock &) = delete;
  cm_borrowed_clock &operator=(const cm_borrowed_clock &) = delete;

private:
  cmop deal_;
  int32_t curper_, collatper_, curdate_;
};
