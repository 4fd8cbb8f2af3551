// Tranche numbers from deal text: a quoted tranche name resolved to the number of a tranche the
// deal has declared (the trust records of the tax information and other readers use it).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_TRANCHE_NOT_DECLARED[]; // "Tranche %s must be declared before use"

// Reads the quoted tranche name at the cursor into the deal's scratch name and returns the
// tranche's number. No opening quote is the "Expecting" error for it, raised before any look-up;
// an undeclared name is fatal. -1 when an error comes back.
int32_t cm_pars_trno(cmop deal);
