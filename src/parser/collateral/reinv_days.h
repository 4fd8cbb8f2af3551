// The reinvestment days of a pool line (REINV_DAYS), kept in a signed byte: a value the byte
// cannot hold is refused with a message instead of wrapping round.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// "For deal %.200s loan %s REINV_DAYS %d is outside -128 to 127"
extern const char CMO_MSG_REINV_DAYS_RANGE[];

// Stores the days into pi_reinv_days; outside the byte's range the fatal message above, and the
// field is left as it was when the error comes back.
void cm_set_pi_reinv_days(cmop deal, pool *pip, int32_t days);
