// The ARM steps of a pool by position, as the cluster keys walk them.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"

// The step at position i of the pool's ARM chain (i <= 0: the first), or NULL when the chain is
// shorter (also for a pool without ARM steps).
const pi_arm *nextarm(const pool *pip, int32_t i);
