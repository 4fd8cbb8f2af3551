// Recording INDEPENDENT GROUP associations on the groups they name (COLLAT_GROUPS INDEPENDENT).
// The questions asked of them are the collateral layer's (collateral/groups/group_associations.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CM_MSG_ASSOC_GROUP0[];       // "INDEPENDENT GROUP setting not allowed ..."
extern const char CM_MSG_ASSOC_TWICE_NAMED[];  // "Group %s appears in multiple ..."
extern const char CM_MSG_ASSOC_TWICE_NUMBER[]; // "Group %d appears in multiple ..."

// Records one INDEPENDENT GROUP association: every listed group gets a copy of the whole list.
// A second association of a group replaces its first (reported at level 10 and above).
void cm_set_assoc_groups(cmop deal, int16_t n, const int16_t *groupnos);
