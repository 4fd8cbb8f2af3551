// The per-tranche results of a run, taken from the tranche cash-flow store for the handle.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// "CMO_ICF_TRANCHES:  CMOPAY_TO_xxx?"
extern const char CMO_MSG_ICF_BAD_SELECTOR[];

// After a run: the results of the requested tranches (all for a negative number). A run that
// stored no tranche records has none to give, and nothing happens without a store for the
// run's scenario. The handle has no per-tranche result arrays yet, so a run that stored tranche
// records raises "Per-tranche run results cmo_icf_tranches is not supported yet"; a results-store
// selector outside the three raises CMO_MSG_ICF_BAD_SELECTOR.
void cmo_icf_tranches(cmop deal, int32_t trno);
