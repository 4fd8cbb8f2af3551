// The loan's age from its parse-time data, the base of its per-period tables.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The loan's age (its book-value age when the run takes bond-value collateral terms), less the
// prefund months of a prefunded loan; an unset age reads 0 and is stored as 0. A pool of a child
// deal counts its age through the child's dates, which is not built yet: it raises "Age at parse
// of child-deal loan <pnum> is not supported yet" and gives the line's age when that error comes
// back.
int32_t cm_cur_age_at_pars(cmop deal, pool *pip);
