// Whether a pool still counts at the start of a run. A pool with a balance counts; a pool with
// a zero balance (below 0.0005 in absolute value) still counts when it can draw (its loan
// attributes give a draw term beyond its age and a positive maximum draw or a draw formula, and
// it is no reverse mortgage), when it is of category 10, or when it is of cash-flow type 32 with
// its "AT" rate set.
#pragma once

#include "deal/items/pools.h"

// True when the pool's balance is zero by the 0.0005 rule.
bool cm_pool_zero_balance(const pool *pip);
// True when the pool is live by the rule above.
bool cm_pool_is_live(const pool *pip);
