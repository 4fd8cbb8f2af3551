// The check of the deal's expenses after the groups are final: every expense used is defined,
// and deal-level and group-level expenses fit the deal's ROOT_LIST structure.
#pragma once

#include "deal/record/deal.h"

// Message texts (the expense's full name).
extern const char CMO_MSG_EXPENSE_NOT_DEFINED[];  // "EXPENSE \"%s\" used but not fully defined"
extern const char CMO_MSG_ROOT_LIST_DEAL_LEVEL[]; // "ROOT_LIST deal can't have deal level ..."
extern const char CMO_MSG_GROUP_EXP_NOT_ROOT_LIST_DEAL[];  // "Group level expenses only ... deals"
extern const char CMO_MSG_GROUP_EXP_NOT_ROOT_LIST_GROUP[]; // "Group level expenses only ... groups"

// Checks every expense in list order; each fault is fatal. A ROOT_LIST deal is one whose root
// class distributes by ROOT_LIST. Its group-level expenses need a root-list group: a positive
// group number that, under a root group declared ROOT_LIST, has the root group as its first
// parent, and otherwise is no greater than the root class's subclass count.
void cm_validate_expenses(cmop deal);

// A root-list group as the checks above take it (also the ECE groups of the post-parse deal-file
// driver): a positive group number that, under a root group declared ROOT_LIST, has the root
// group as its first parent, and otherwise is no greater than the root class's subclass count.
bool cm_is_root_list_group(const cmo *deal, int32_t no);
