// The run's services the statistics read a tranche's stored results through: the stored
// scenario the handle's readers see, and the per-tranche run results copied into the handle.
// Not built yet: each raises "... is not supported yet".
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Switches the deal to the handle's stored scenario (result readers: strict 1) and answers 0
// when the scenario has stored results, 1 when it has none. Raises "Stored scenario results of
// the run ocmo_memstore_ith_scenario is not supported yet" and answers 1.
int32_t ocmo_memstore_ith_scenario(OCMO *handle, int32_t strict);

// Copies the per-tranche run results (of tranche `trno`, or of every tranche for -1) from the
// results store into the handle's arrays: the six period markers, the balance and the accrued
// interest, the reporting tranche's accrued cash, the current rate (null: not asked) and two
// deal words. Raises "Per-tranche run results cmo_icf_tranches is not supported yet".
void cmo_icf_tranches(cmop deal, int32_t trno, int32_t flags, int32_t store_flags,
                      int32_t *vfirst_per, int32_t *vlast_prin_per, int32_t *vlast_int_per,
                      int32_t *vlast_cf_per, int32_t *vlast_prin_dealper,
                      int32_t *vlast_int_dealper, double *start_bal, double *accrued,
                      double *alt_accrued, double *current_rate, int32_t *word1, int32_t *word2);
