// The loan's age from its parse-time data, the base of its per-period tables.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The age the line gave (an unset one taken as 0), less the prefund months of a prefunded
// loan. A pool of a child deal counts its age through the child's dates, which is not built
// yet: it raises "Age at parse of child-deal loan <pnum> is not supported yet" and gives the
// line's age when that error comes back.
int32_t cm_cur_age_at_pars(cmop deal, const pool *pip);
