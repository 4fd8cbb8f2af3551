// The per-tranche results of a run, taken from the tranche cash-flow store for the handle, and
// the period markers handed back to the tranches before statistics.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// "CMO_ICF_TRANCHES:  CMOPAY_TO_xxx?"
extern const char CMO_MSG_ICF_BAD_SELECTOR[];

// Flag of `flags`: the start is cut to the settlement period and the interest of the periods
// from there to the tranche's first period counts as accrued.
constexpr int32_t CMO_ICF_CURPER = 128;
// Flag of `store_flags`: records before settlement are read without their balance-reduction
// scaling.
constexpr int32_t CMO_ICF_UNSCALED = 8;
// The current rate of a tranche that has none.
constexpr double CMO_ICF_NO_RATE = 9999999.0;

// After a run: the results of the requested tranche (all for a negative number, or when every
// tranche is stored), nothing without a store for the run's scenario. Each requested tranche
// gets its five period markers (the first principal period, the last principal and last
// interest periods counted from its first period, the larger of the two, the last principal and
// last interest periods of the deal) when the marker arrays are given; the tranches the
// results store keeps get their balance at settlement and the interest accrued up to it (0 and
// 0 for a tranche that matured before), the requested tranche's current rate when asked for
// (CMO_ICF_NO_RATE without a rate base or days) and, for the reporting tranche, its accrued
// cash. A
// results-store selector outside the three raises CMO_MSG_ICF_BAD_SELECTOR.
// The arrays have one entry per tranche number, 0 to the deal's tranche count; `word1` and
// `word2` are left as they are: the deal keeps no words to hand back yet.
void cmo_icf_tranches(cmop deal, int32_t trno, int32_t flags, int32_t store_flags,
                      int32_t *vfirst_per, int32_t *vlast_prin_per, int32_t *vlast_int_per,
                      int32_t *vlast_cf_per, int32_t *vlast_prin_dealper,
                      int32_t *vlast_int_dealper, double *start_bal, double *accrued,
                      double *alt_accrued, double *current_rate, int32_t *word1, int32_t *word2);

// Hands the five marker arrays (first principal period, last principal and last interest
// period counted from the tranche's first period, the same on the deal's scale) back to every
// tranche's period markers.
void cmo_set_icf_tranches(cmop deal, const int32_t *vfirst_per, const int32_t *vlast_prin_per,
                          const int32_t *vlast_int_per, const int32_t *vlast_prin_dealper,
                          const int32_t *vlast_int_dealper);
