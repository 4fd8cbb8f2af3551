// The pay dates of a pool: its collateral pay dates counted from the deal's collateral pay-date
// base, and their business-day adjustment for the pool.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The collateral pay date `months` after the deal's collateral pay-date base, through the
// deal's month cache when there is one (a cache entry below 1 is computed and stored).
int32_t cm_coll_paydate_after_base(cmop deal, int32_t months);

// The pool's business-day adjusted pay date for a collateral pay date: the date itself for a
// pool without a business-day method of its own (NONE or the default). The adjustment by a
// pool's own method is not built yet: "Business-day adjusted pay date of loan <pnum> is not
// supported yet", and the date itself when that error comes back.
int32_t cm_coll_paydate_to_bd_adj_pool_paydate(cmop deal, const pool *pip, int32_t paydate);
