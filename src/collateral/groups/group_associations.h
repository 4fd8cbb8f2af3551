// INDEPENDENT GROUP associations and the questions asked of them: whether two groups are
// independent of each other, whether a group lies outside the association of a single-tranche
// run, and whether a tranche holds the deal's surplus block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CM_MSG_ASSOC_GROUP0[];       // "INDEPENDENT GROUP setting not allowed for group 0"
extern const char CM_MSG_ASSOC_TWICE_NAMED[];  // "Group %s appears in multiple ..."
extern const char CM_MSG_ASSOC_TWICE_NUMBER[]; // "Group %d appears in multiple ..."

// Records one INDEPENDENT GROUP association: every listed group gets a copy of the whole list.
// A second association of a group replaces its first (reported at level 10 and above).
void cm_set_assoc_groups(cmop deal, int16_t n, const int16_t *groupnos);

// 1 when groups a and b are independent: the deal declares INDEPENDENT groups, both groups have
// an association, neither lies in the other's, and every subgroup of a parent (non-subset) group
// is independent of the other group; else 0.
int cm_independent_groups(cmop deal, int32_t a, int32_t b);

// 1 when a single-tranche run need not compute group g: the run is for one tranche that holds
// no surplus block, and g is independent of the group of each of its blocks.
int cm_group_not_in_single_tranche_assoc_group(cmop deal, int32_t g);

// 1 when the deal has a surplus tranche and one of this tranche's blocks is the surplus block.
int tranche_contains_surplus(cmop deal, int32_t trno);
