// The checks of the deal's list of reporting groups (DEFINE PROSPECTUS_GROUPS): every ground
// group lies under exactly one listed group, no listed group lies under another, and every
// listed group is in the tree that hangs from the root. Reported at grade 10; the walk's visit
// marks are put back whatever the outcome, so a caller that goes on after a report sees the
// marks the parser set.
#pragma once

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_GROUP_LIST_CONFLICT[];  // "conflicting PROSPECTUS_GROUP setting for ..."
extern const char CMO_MSG_GROUP_LIST_UNCOVERED[]; // "%s not covered by PROSPECTUS_GROUP list"
extern const char CMO_MSG_GROUP_LIST_OUTSIDE[];   // "%s in PROSPECTUS_GROUP list but not in ..."

// The list marks of a group (gp_prospectus).
constexpr int8_t CMO_GROUP_LISTED = 1;
constexpr int8_t CMO_GROUP_UNLISTED = 2;       // set by the tree check on a deal with a list
constexpr int8_t CMO_GROUP_LIST_VISITED = '@'; // met during the walk (put back to 1 after)

void cm_validate_prospectus_groups(cmop deal);
// One step of the walk from `g` down, `cover` the listed group above it (NULL none).
void cm_validate_prospectus_groups_tree(cmop deal, group *g, const group *cover);
