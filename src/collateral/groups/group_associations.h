// The questions asked of INDEPENDENT GROUP associations, which deal/items/independent_groups.h
// records: whether two groups are independent of each other, whether a group lies outside the
// association of a single-tranche run, and whether a tranche holds the deal's surplus block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when groups a and b are independent: the deal declares INDEPENDENT groups, both groups have
// an association, neither lies in the other's, and every subgroup of a parent (non-subset) group
// is independent of the other group; else 0.
int cm_independent_groups(cmop deal, int32_t a, int32_t b);

// 1 when a single-tranche run need not compute group g: the run is for one tranche that holds
// no surplus block, and g is independent of the group of each of its blocks.
int cm_group_not_in_single_tranche_assoc_group(cmop deal, int32_t g);

// 1 when the deal has a surplus tranche and one of this tranche's blocks is the surplus block.
int tranche_contains_surplus(cmop deal, int32_t trno);
