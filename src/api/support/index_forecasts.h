// The deal's store of index forecasts, as far as a run's index set-up needs it: one by-period
// forecast per index and sub-name, kept in the index's named forecasts (their rate vectors
// belong to the deal and leave with the index's use record). Forecasts are not kept per
// scenario yet: each run's set-up stores them again for its scenario.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Method texts of the store's checks.
extern const char CMO_MSG_FCAST_NEEDS_VECTORS[];
extern const char CMO_MSG_FCAST_NEEDS_TWO_RATES[];

// Stores the record's forecast for the index (and sub-name; NULL: the index as a whole): rates
// 0 to inf_nindex_rates, copied (as many zeros when the record gives no rates). The stored forecast is
// the sub-name's forecast vector and becomes the index's current forecast (its fc.ix_vect),
// which the index look-up and the ARM rate paths read. A bad index number raises "Bad index# %d "; the monthly-anchored
// and explicit-date methods check their vectors and counts, then raise "Index forecasts by date
// cmo_iset_index_forecast is not supported yet".
void cmo_iset_index_forecast(cmop deal, int32_t index, const char *subname,
                             const OCMO_INDEX_FCAST *fcast);

// Drops the forecasts stored for the index (every sub-name), before a set-up stores new ones.
void cm_clear_index_forecasts(cmop deal, int32_t index);

// True when a forecast is stored for the index (any sub-name).
bool cm_index_forecast_stored(cmop deal, int32_t index);

// "NONAME": the sub-series entry that stands for the index as a whole, not for a sub-index.
bool cm_is_whole_index_name(const char *name);
