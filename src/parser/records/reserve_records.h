// The RESERVE record (an obsolete layout, skipped) and the COLLARS record: the PAC
// prepayment-speed bands of tranches, given or asked for.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_COLLARS_NOT_TRANCHE[];  // "Not a tranche name %s in COLLARS record"
extern const char CMO_MSG_COLLARS_MISMATCHED[];   // "Mismatched alternative prepayment speed ..."
extern const char CMO_MSG_COLLARS_ALT_MISSING[];  // "Alternative collars type specified ..."

// Collar values: bands still to be computed (AS_OF) and bands asked for (WANTED).
constexpr double CMO_COLLARS_TO_COMPUTE = 9999999.0;
constexpr double CMO_COLLARS_WANTED = 8888888.0;
// The records that follow a RESERVE record and belong to it.
constexpr int32_t CMO_RESERVE_FOLLOWING_RECORDS = 8;

// RESERVE: reads and drops the eight records that belong to it; returns the result of the last
// read (0, or 1 at the end of the input, when the dispatcher has nothing left to read).
int cm_pars_resfund(cmop deal, int32_t rectype);

// COLLARS in three forms:
//   AS_OF n [units ...]: every tranche's bands are to be computed, in the first unit other than
//     PSA as alternative unit (PSA when none);
//   WANTED: every tranche's bands are asked for, in PSA;
//   tranche [units] lo hi [units lo hi ...]: the tranche's PSA band and its one band in the
//     alternative unit it was given (other pairs are read and dropped).
// Returns 0.
int cm_pars_collars(cmop deal, int32_t rectype);
