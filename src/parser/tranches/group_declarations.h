// GROUP and GROUP_MISCINFO records: a group's properties (ground, root, subset, XRS strip,
// HMBS and note kinds, full name, currency, balance target, credit groups) and its constituent
// groups.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_GROUP_TRAILING[];  // "Unrecognized characters - %.200s - ..."
extern const char CMO_MSG_GROUP_REDEFINED[]; // "Invalid redefinition of group dependent"
extern const char CMO_MSG_GROUP_SELF[];      // "Group %s cannot be a subgroup of itself"
// The messages of roots, subset, HMBS, note and XRS strip groups.
extern const char CMO_MSG_GROUP_ROOT_TWICE[];
extern const char CMO_MSG_GROUP_SUBSET_NOT_WL[];
extern const char CMO_MSG_GROUP_HMBS_TWICE[];
extern const char CMO_MSG_GROUP_SUBSET_TWICE[];
extern const char CMO_MSG_GROUP_PNOTE_TWICE[];
extern const char CMO_MSG_GROUP_PNOTE_MAIN_HMBS[];
extern const char CMO_MSG_GROUP_FULLNAME_TWICE[];
extern const char CMO_MSG_GROUP_CURRENCY_TWICE[];
extern const char CMO_MSG_GROUP_PNOTE_NO_TARGET[];
extern const char CMO_MSG_GROUP_HMBS_LIST[];
extern const char CMO_MSG_XRS_ONE_REAL_GROUP[];
extern const char CMO_MSG_XRS_BEFORE_BANDS[];
extern const char CMO_MSG_XRS_NO_SUCH_BAND[];
extern const char CMO_MSG_XRS_BAND_TAKEN[];
extern const char CMO_MSG_XRS_IO_TAKEN[];

// Reads a group reference and the group's property keywords; returns the group (NULL when an
// error trap took an error of the reference). `root_or_subset` (optional) is set to 1 when
// ROOT, ROOT_LIST or SUBSET was given, else 0.
group *pars_group_basic_info(cmop deal, int32_t *root_or_subset);
// Reads a GROUP record after its keyword: the properties, then an optional "=" and the
// constituent groups to the end of the record. Returns the group's number, -1 when an error trap
// took an error.
int32_t pars_group_declaration(cmop deal);
// Records `sub` as a constituent of `g`, and `g` as a parent of `sub` (as a subset parent when
// `g` is a subset group).
void cm_add_subgroup(cmop deal, group *g, group *sub);
// Appends a subset group's number to the group's subset parents (room for 4, doubling).
void cm_addto_vsubsetgroups(cmop deal, group *g, int32_t subsetno);

// The dispatcher's handler of GROUP and GROUP_MISCINFO records; returns 0 (the record is done).
int cm_pars_group_record(cmop deal, int32_t rectype);
