// GROUP and GROUP_MISCINFO records: a group's properties and its constituent groups.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_GROUP_TRAILING[];  // "Unrecognized characters - %.200s - ..."
extern const char CMO_MSG_GROUP_REDEFINED[]; // "Invalid redefinition of group dependent"
extern const char CMO_MSG_GROUP_SELF[];      // "Group %s cannot be a subgroup of itself"

// Reads a group reference and the group's property keywords; returns the group (NULL when an
// error trap took an error of the reference). `root_or_subset` (optional) is set to 1 when
// ROOT, ROOT_LIST or SUBSET was given, else 0.
group *pars_group_basic_info(cmop deal, int32_t *root_or_subset);
// Reads a GROUP record after its keyword: the properties, then an optional "=" and the
// constituent groups to the end of the record. Returns the group's number, -1 when an error trap
// took an error.
int32_t pars_group_declaration(cmop deal);
// Records `sub` as a constituent of `g`, and `g` as a parent of `sub`.
void cm_add_subgroup(cmop deal, group *g, group *sub);

// The dispatcher's handler of GROUP and GROUP_MISCINFO records; returns 0 (the record is done).
int cm_pars_group_record(cmop deal, int32_t rectype);
