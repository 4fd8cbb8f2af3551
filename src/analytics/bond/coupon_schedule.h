// The regular coupon schedule of a bond calculator record: its anchor and stepping switches,
// shared by the coupon-date functions and the cash-flow build.
#pragma once

#include <cstdint>

#include "analytics/bond/bond_date.h"

// The schedule's anchor (the last regular coupon date under an odd last period, else the
// maturity; day 20 in market 24), the keep-day switch and the pay day of every step.
struct bd_schedule {
  bd_date anchor;
  int32_t keep_day;
  int32_t pay_day;
};
bd_schedule bd_regular_schedule(bd *b);

// The count of coupons after the settlement date up to maturity; `next` becomes the next
// coupon date, and stays as given when there is none (next_coupdate).
int32_t bd_next_coupon(bd *b, bd_date &next);
// The last schedule date on or before `when` (prev_coupdate).
bd_date bd_prev_coupon(bd *b, bd_date when);
