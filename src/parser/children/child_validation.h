// The checks that a child deal serves the reference it is linked to: the referencing deal may
// have children, the child has a direct parent, it was parsed for every tranche the reference
// needs and with its collateral tranche when one is required, and its update history reaches
// the update date the referencing deal's settlement needs, with enough payments of the backing
// tranche inside the referencing deal's collateral window. Three checks also answer quietly
// (raise 0), for the reuse of a parsed copy.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/dealrefs.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_PV_CLASS_CHILDREN[];   // "Deal %.200s with PV_CLASS can't have child deals"
extern const char CMO_MSG_NO_DIRECT_PARENT[];    // "child deal %.200s has no direct parent"
extern const char CMO_MSG_CHILD_TRANCHE_MISSING[]; // "For deal %.200s referenced child's tranche ..."
extern const char CMO_MSG_CHILD_NOT_WHOLE[];     // "Internal error - old message: child deal ..."
extern const char CMO_MSG_CHILD_NO_COLLAT_TR[];  // "child deal %.200s parsed without collat tr ..."
extern const char CMO_MSG_CHILD_CDU_RANGE[];     // "Child deal %.200s couldn't require %4.4d CDU ... for %4.4d to %4.4d CDU ..."
extern const char CMO_MSG_CHILD_CDU[];           // "Child deal %.200s couldn't require %4.4d CDU ... for %4.4d CDU ..."
extern const char CMO_MSG_NEED_CDP_DATE[];       // "Need explicit CDP_DATE %ld for child deal %.200s"

// Validates the reference's linked child; raises on failure.
void cm_validate_dealref_cmop(cmop deal, const cmo_dealref *ref);
// 0 when the child was parsed for every tranche of the reference; else raises (raise set) or
// returns 1.
int32_t cm_check_dealref_define_whole_deal(cmop deal, const cmo_dealref *ref, cmop child,
                                           int32_t raise);
// 0 when the child's update history serves the deal's latest update date; else raises (raise
// set) or returns 1.
int32_t cm_check_dealref_settleper(cmop deal, const cmo_dealref *ref, cmop child, int32_t raise);
// 1 when the child's history ends before the update date the backing tranche needs, else 0.
// *n_pays receives the tranche's payments on or before the deal's cutoff date (0 without one),
// *shift the child periods from the child's settlement period to the update date used.
int32_t cm_child_nextpay_shift(cmop deal, cmop child, const tranche *t, int32_t raise,
                               int32_t *n_pays, int32_t *shift);
// A child counts as paid down from the update date its update files give for it on.
bool cm_child_paid_down(const cmo *child);
// The deal's start period in the child's periods, less 1, not below 0.
int32_t cm_required_child_settleper(cmop deal, cmop child);
