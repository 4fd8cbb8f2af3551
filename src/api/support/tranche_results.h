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
// The arguments: the requested tranche (-1 for all), the flags and store flags, the handle's
// six period-marker arrays, its balance and accrued arrays, the accrued-cash accumulator, the
// current-rate output (NULL: not asked) and two deal words.
void cmo_icf_tranches(cmop deal, int32_t trno, int32_t flags, int32_t store_flags,
                      int32_t *vfirst_per, int32_t *vlast_prin_per, int32_t *vlast_int_per,
                      int32_t *vlast_cf_per, int32_t *vlast_prin_dealper,
                      int32_t *vlast_int_dealper, double *start_bal, double *accrued,
                      double *alt_accrued, double *current_rate, int32_t *word1, int32_t *word2);
