// The index forecasts a run holds for every index its deal references.
#pragma once

#include <cstdint>

#include "api/ocmo_cashflows.h"
#include "deal/record/deal.h"

// "OCMO_INDEX_SET should be called from your index-setting function."
extern const char CMO_MSG_INDEX_SET_NOT_CALLED[];

// The number of indexes 0 to the deal's highest index number that the deal references
// (cm_index_referenced, deal/record/index_registry.h).
int32_t cmo_calc_nindexes_referenced(cmop deal);

// Before a run: every index the deal references gets its forecast again, for each of its
// sub-names (the handle's ocmo_index_current_subname names the one asked for: a sub-name, or
// "MULTIPLE" for the index as a whole). With an index callback the callback is asked for each
// and must answer through ocmo_index_set (else CMO_MSG_INDEX_SET_NOT_CALLED, unless the check
// level is negative); without one the index's current value becomes a one-rate forecast (its
// initial value before the run knows a current one; a value of 0.0 or below -1000.0 gives way
// to the index's default value, cm_get_default_index_val). Internal: runs inside the run's
// error frame.
void ocmo_setup_index_vects(OCMO *handle, ocmo_index_fcn_t index_fcn);
