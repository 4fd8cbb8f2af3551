// The mark of the collateral groups whose pools project delinquencies on defaults, read by the
// group collection.
#pragma once

#include "deal/record/deal.h"

struct pool;

// Marks the pool's group, and each subset group the pool belongs to, as using delinquency on
// defaults. An unknown group number raises "can't find GROUP# %d".
void cm_set_group_delinq_on_default_used(cmop deal, pool *pip);
