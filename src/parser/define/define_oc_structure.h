// DEFINE OC_STRUCTURE: the overcollateralisation structure of one collateral group,
//   DEFINE OC_STRUCTURE [GROUP g] {keyword value}
// with the keywords CLASS_LIST (DEFAULT or quoted class names), CLASS_TARGPCT "class"
// [INIT x] [DYNAMIC formula], INIT_OCT x, FLOOR_OCT x, STEPDOWN_MONTH n, STEPDOWN_TEST
// SLIPPERY|STICKY formula, STEPDOWN_OCT formula, STEPUP_TRIGGER "trigger", STEPUP_OCT_INIT
// formula and STEPUP_OCT_STEPDOWN formula, in any order. The values are only recorded here
// (deal/items/oc_structures.h); the credit-support computations read them.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_OC_TWICE[];            // group
extern const char CMO_MSG_OC_LIST_TWICE[];       // group
extern const char CMO_MSG_OC_UNKNOWN_CLASS[];    // class
extern const char CMO_MSG_OC_CLASS_NOT_LISTED[]; // class
extern const char CMO_MSG_OC_CLASS_TWICE[];      // class
extern const char CMO_MSG_OC_UNKNOWN_TRIGGER[];  // trigger
extern const char CMO_MSG_OC_NOT_ROOTLIST[];     // group
extern const char CMO_MSG_OC_NOT_GROUND[];       // class
extern const char CMO_MSG_OC_NO_TOP_CLASS[];     // group

// The DEFINE kind (cursor after OC_STRUCTURE).
void cm_pars_define_oc_struct(cmop deal);
