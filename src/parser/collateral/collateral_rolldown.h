// The roll-down of update collateral: counters of an existing pool that the deal file wrote as
// of the deal's issue are brought forward to the latest update before an update-file line is
// parsed into the pool.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Rolls the pool's counters down: the ARM interest reset with its frequency, then the payment
// reset with its; then the servicing record's months till the next payment date (NEXT_PAYDATE)
// and its deferred-interest record's next repayment month, each only when positive and never
// below 0.
void cm_roll_down_real_collat_info(cmop deal, pool *pip);
