// The pools that a deal run for a partial list of groups leaves aside: when the update file
// being read names the groups it carries (PARTIAL FOR ... GROUPS), a pool of another group (not
// group 0) is not averaged into the deal's pool, and a cluster schedule pays its balance off at
// once instead of amortising it.
#pragma once

#include "deal/record/deal.h"

// True when the deal runs a partial list of groups and the pool's group is neither 0 nor in it.
bool cm_pool_outside_partial_groups(const cmo *deal, const pool *pip);
