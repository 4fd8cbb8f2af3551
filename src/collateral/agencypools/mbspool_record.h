// The MBSPOOL record of a deal file: the deal stands for one agency pool, named by the text
// after the "#" of its name, and the record gives the MBSPOOL code of the agency file family
// that holds it. The record takes the place of the collateral section: the pool is loaded and
// the deal's first tranche and block are filled from it at once.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The error of a record that comes before the tranche and block it fills.
extern const char CMO_MSG_MBSPOOL_BEFORE_TRANCHE[];

// The record after its word: "MBSPOOL <code>". A code of 2 or more sets the deal's MBSPOOL code
// and runs the pass-through set-up (cm_pars_mbspool with reload 1); a lower code is the
// connection's "Unknown CMO_MBSPOOL_xxx code for deal ..." error; a deal without its first
// tranche and block yet is CMO_MSG_MBSPOOL_BEFORE_TRANCHE. The loaded pool is registered
// with its group like a collateral line. Returns 0 (no record pending).
int cm_pars_mbspool_record(cmop deal, int32_t rectype);
