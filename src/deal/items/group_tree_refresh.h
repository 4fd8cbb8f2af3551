// The walk over the collateral group tree that recomputes parent groups from their subgroups,
// bottom-up: every group that is not a subset group is visited once, a parent group is reset
// and then each of its subgroups (refreshed first) is collected into it. Callers hand in the
// reset and collect steps of their own; without them the standard reset and collect of the
// group aggregation run (installed in the engine's services by the collateral layer).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

using cm_group_reset_fn = void (*)(cmop deal, group *g);
using cm_group_collect_fn = void (*)(cmop deal, group *parent, group *child);

extern const char CMO_MSG_GROUP_SELF_DEPENDENT[]; // "%.200s is dependent directly/indirectly on itself"

// Nothing when the deal's highest group number is 0. Otherwise clears the walk state of every
// group that is not a subset group, runs `reset_all` on each, then refreshes each: a ground
// group is done at once; a parent group is marked in progress, reset by `reset_parent`, and
// collects each subgroup after refreshing it. A subgroup met in progress is fatal "<name> is
// dependent directly/indirectly on itself" (passed over when that error comes back). A parent's
// pool count is the sum of its subgroups'. `all` and `period` go to the standard reset and
// collect: with `all` the periods 0 .. period, else the one period (none outside the run: the
// totals only).
void cm_refresh_group_tree(cmop deal, int32_t all, int32_t period, cm_group_reset_fn reset_all,
                           cm_group_reset_fn reset_parent, cm_group_collect_fn collect);
