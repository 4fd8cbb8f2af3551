// The parse-time totals of the collateral groups: each pool line adds its balance and its
// balance-weighted coupon and remaining term into its group's totals.
#pragma once

#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// With a pool: adds its balance (pool balance rule) and weighted terms into the group's totals.
// Without one (NULL): clears the group's totals, as every collateral section does at its start.
void cm_group_accum_at_parsing(cmop deal, const group *g, const pool *pip);
// Takes the pool's values as they stand out of the group's totals, when the totals hold a pool:
// a pool whose values are filled again (a line linked to a replacement child) then counts once.
void cm_group_take_out_at_parsing(cmop deal, const group *g, const pool *pip);
// The group's totals (zero for a group never accumulated).
cmo_group_parse_totals cm_group_parse_totals(const cmo *deal, int32_t groupno);

// Adds the pool's parse-time values into the group it names and returns that group; the group
// error reporter's result (NULL when it returns) for a number without a group.
group *cmo_update_group_from_pip(cmop deal, const pool *pip);
