// DEFINE PHASE: the loan phases of a deal (deal/items/phases.h),
//   DEFINE PHASE [NAME] "name" {"name"}
//   DEFINE PHASE BALANCE_AS_INTEREST "name" {"name"}
//   DEFINE PHASE TRANSFER FROM "phase" TO "phase" = condition
// and the phase-name reader that loan lines and variable definitions share.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_PHASE_UNKNOWN[];   // name
extern const char CMO_MSG_PHASE_TOO_MANY[];  // the limit
extern const char CMO_MSG_PHASE_TOO_LONG[];  // the limit, name
extern const char CMO_MSG_PHASE_TRAILING[];

// Reads a double-quoted phase name and returns its index: an existing phase's, or with `create`
// a new phase's. An unknown name without `create`, a 21st phase and a name over 20 characters
// are fatal (-1 when the error comes back).
int32_t cm_pars_phase_name(cmop deal, int create);

// The DEFINE kind (cursor after PHASE).
void cm_pars_define_phase(cmop deal);
