// The loan's age from its parse-time data, the base of its per-period tables.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The loan's age (its book-value age when the run takes bond-value collateral terms), less the
// prefund months of a prefunded loan; an unset age reads 0 and is stored as 0. A pool backed by a
// child deal counts its age through the child's dates: the child's period of the pay date that
// matches the deal's period before its start period (on the pay day of the child tranche's first
// block). A child without the pool's tranche raises "Tranche <name> not found in child deal ...";
// 0 when that error comes back.
int32_t cm_cur_age_at_pars(cmop deal, pool *pip);
