// TOLERANCE and CLEANUP_TOLERANCE records: the tolerances a deal sets, each a kind word (none:
// CLEANUP) with a number or a formula in brackets, to the end of the record.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_TOL_NO_TRANCHE[];      // name, name
extern const char CMO_MSG_TOL_DUPLICATED[];      // deal, kind
extern const char CMO_MSG_TOL_DUPLICATED_TR[];   // deal, kind, tranche
extern const char CMO_MSG_TOL_CLEANUP_SUSPECT[]; // value

// Reads the rest of a TOLERANCE record into the deal's (or a tranche's) tolerance slots.
void cm_pars_tolerance(cmop deal);
// The dispatcher's handler of TOLERANCE and CLEANUP_TOLERANCE records; returns 0.
int cm_pars_tolerance_record(cmop deal, int32_t rectype);
