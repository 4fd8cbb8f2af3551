// The reset dates of a floating-rate bond: they step at the reset frequency (the coupon
// frequency when none is given), month ends kept for daily resets, with the day of the first
// reset date as pay day. Shared by the coupon projection, the discount margin and the build of
// coupons with several resets in one period.
#pragma once

#include "analytics/bond/bond_date.h"

struct reset_walk {
  int32_t freq, keep_day, pay_day;
  bd_date forward(bd_date r) const { return bd_step_forward(r, freq, keep_day, pay_day); }
  bd_date back(bd_date r) const { return bd_step_back(r, freq, keep_day, pay_day); }
};

inline reset_walk bd_resets_from(const bd *b, bd_date first) {
  return {b->bd_reset_freq >= 1 ? b->bd_reset_freq : b->bd_freq, b->bd_reset_freq == 365 ? 1 : b->bd_keep_day,
          first.d};
}

inline bd_date bd_next_reset(const bd *b) {
  return {b->bd_next_reset_month, b->bd_next_reset_day, b->bd_next_reset_year};
}

// The next reset date is given and not before settlement.
inline bool bd_reset_ahead(bd *b) {
  const bd_date r = bd_next_reset(b);
  return bd_valid(r) && !bd_before(r, bd_settle(b).get());
}
