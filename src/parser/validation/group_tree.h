// The collateral group tree after parsing: group 0 becomes the root (declared or not), the tree
// is checked (every slot filled, exactly one path from every group to the root, ground groups
// without subgroups, interest-shortfall rules and external credit targets at one level of a
// branch only), and the settings the groups inherit are propagated (group_associations.h).
#pragma once

#include <cstdint>
#include <string>

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_GROUP0_NOT_ROOT[];       // "Group 0 declared, but not as ROOT group"
extern const char CMO_MSG_ROOTLIST_NEEDS_DECL[];   // "ROOT_LIST deal must have explicit ..."
extern const char CMO_MSG_NON_ROOTLIST_DECL[];     // "non-ROOT_LIST deal can't have explicit ..."
extern const char CMO_MSG_ROOT_NOT_DEFINED[];      // "ROOT group not defined"
extern const char CMO_MSG_UNTAGGED_COLLATERAL[];   // "Deal uses GROUPs, so each collateral ..."
extern const char CMO_MSG_GROUP_MISSING[];         // "GROUP %d is missing in deal %.200s - ..."
extern const char CMO_MSG_MULTIPLE_PATHS[];        // "Multiple paths to root at %s(%d)"
extern const char CMO_MSG_NO_PATH[];               // "No path from ground group %s(%d) to root"
extern const char CMO_MSG_DUPLICATES_ROOT[];       // "Group %s(%d) duplicates group 0 and ..."
extern const char CMO_MSG_NUMERIC_NAME[];          // "Group number %d was given the name ..."
extern const char CMO_MSG_NO_COLLATERAL[];         // "%s used in deal %.200s, but has no collateral"
extern const char CMO_MSG_GROUND_SUBGROUPS[];      // "(%s) GROUND group may not have subgroups"
extern const char CMO_MSG_TREE_TOO_DEEP[];         // "Maximum group tree depth of %d exceeded ..."
extern const char CMO_MSG_CF_ADJ_ROOTLIST[];       // "%s may not have %s, because its subgroups ..."
extern const char CMO_MSG_CF_ADJ_BELOW[];          // "%s may not %s, because its parent %s %s"
extern const char CMO_MSG_XRS_IO_RATE_WITHOUT_XRS[]; // "XRS_IO_RATE functions cannot be used ..."
extern const char CMO_MSG_INDEPENDENT_MISSING[];   // "For deal %.200s  %s is missing from ..."
extern const char CMO_MSG_INDEPENDENT_SUBGROUP[];  // "For deal %.200s  %s has a subgroup: %s ..."
extern const char CMO_MSG_INDEPENDENT_GROUND_MISSING[]; // "For deal %.200s ground %s is ..."

// The post-parse finalisation of the groups, once per deal.
void cm_finalize_groups(cmop deal);
// Makes group 0 the root: a declared root other than 0 becomes its only subgroup; without a
// declaration every ground group does (unless group 0 holds the collateral itself).
void cm_make_root_group(cmop deal);
// The checks of the tree.
void cm_validate_group_tree(cmop deal);
// The number of distinct upward paths from the group to the root; `depth` 0 on the first call.
int32_t count_paths_to_root(cmop deal, const group *g, int32_t depth);
// Interest-shortfall rules and external credit targets: not on group 0 of a ROOT_LIST deal, and
// not on a group below one that has them.
void cm_validate_cf_adjustment(cmop deal, const group *g);
// 1 when a bond or EXCHANGE tranche has the group as its collateral group.
int cm_group_is_referenced_by_tranches(cmop deal, int32_t groupno);
// 1 when the group has INTEREST_SHORTFALL rules of its own.
bool cm_group_has_intshort_rules(const group *g);
// The group's full name for a message: its long name, or GROUP n when it has none.
std::string cm_group_full_name(cmop deal, const group *g);
