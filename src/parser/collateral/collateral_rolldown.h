// The roll-down of update collateral: counters of an existing pool that the deal file wrote as
// of the deal's issue are brought forward to the latest update before an update-file line is
// parsed into the pool.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Rolls the pool's ARM reset counters down: the interest reset with its frequency, then the
// payment reset with its.
void cm_roll_down_real_collat_info(cmop deal, pool *pip);
