// The DEFINE kinds that the dispatcher handles itself: deal-wide switches and names
// (ASSET_RATING_INFO, COLLATVAR_OVER_PHASE, DEFAULT_BALLOON_SCHED, FEATURE_REQUIRED, IDXFILE,
// OBSOLETE_GROUP_NAMES, OBSOLETE_PAYRULE_SECTIONS, the two PAYRULE_SECTION_* kinds,
// POOL_TO_COLL_SHIFT, TR_INDEXDEPS_ALL) and ADDL_BVINFO.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_FEATURE_UNKNOWN[];      // "Deal %.200s:  \"%s\" is not a valid ..."
extern const char CMO_MSG_IDXFILE_DUPLICATED[];   // "Duplicated DEFINE IDXFILE line"
extern const char CMO_MSG_IDXFILE_AFTER_INTERNAL[]; // "DEFINE IDXFILE line found but ..."
extern const char CMO_MSG_INTERNAL_AFTER_IDXFILE[]; // "DEFINE IDXFILE USE_INTERNAL_IDX_INFO ..."
extern const char CMO_MSG_IDXFILE_EXPECTS[];      // " DEFINE IDXFILE expects quoted ..."
extern const char CMO_MSG_OBSOLETE_GROUP_IN_USE[]; // "Obsolete group name \"%s\" already in use"
extern const char CMO_MSG_NON_PAYMONTH_LATE[];    // "DEFINE PAYRULE_SECTION_NON_PAYMONTH must ..."
extern const char CMO_MSG_ASSET_WITH_SHIFT[];     // "ASSET(\"%s\") not allowed to be used ..."

// The features FEATURE_REQUIRED knows, NULL-terminated; the position is the feature's byte.
extern const char *const required_feature_list[];

// Runs the kind when the dispatcher handles it itself (cursor just after the kind word) and
// returns true; false for a kind whose text another parser reads.
bool cm_pars_define_inline(cmop deal, int32_t kind);

// ADDL_BVINFO "item" followed by bond-value keywords: the item's bond-value information.
void cm_pars_addl_bvinfo(cmop deal);
