// The pay dates of a pool: its collateral pay dates counted from the deal's collateral pay-date
// base, and their business-day adjustment for the pool.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The collateral pay date `months` after the deal's collateral pay-date base, through the
// deal's month cache when there is one (a cache entry below 1 is computed and stored).
int32_t cm_coll_paydate_after_base(cmop deal, int32_t months);

// The pool's business-day adjusted pay date for a collateral pay date: the loan's own pay date
// in the collateral period (its loan-attribute pay day, else day 1, in the collateral pay date's
// month or the month before when the day is later than the collateral pay day), moved by the
// loan's business-day rule (the primary, else the secondary; that of the stage in force at the
// loan's age then when the loan's conventions change by stage). Without a convention of its own
// a day after the 28th still goes through the adjustment. A pseudo pool has no pay date of its
// own: 0. A pool backed by a child deal pays on the pay day of the child tranche's first block
// (that of the block's stage in force, else the child deal's), in the period of the child's pay
// day, moved by the block's rule when it has a convention and held at the child's termination
// date; 0 when the tranche has no block.
int32_t cm_coll_paydate_to_bd_adj_pool_paydate(cmop deal, const pool *pip, int32_t paydate);
