// Emptying a deal's per-index record so that a new run can fill it again: its use marks, its
// sub-series with their histories, its named forecasts and its current forecast.
#pragma once

#include "deal/record/deal.h"
#include "deal/record/deal_vectors.h"

// Clears the record's use marks and releases its sub-series and named forecasts; the record
// lets go of its current forecast and current sub-series. Names, initial and tax values and the
// proxy stay. A null record is left alone.
void cmo_index_reset(cmop deal, cmo_vindex_info *rec);
