// The forecast a caller attaches to a loan-data item (its `ld_forecast`): the last period index
// n and the values and texts of periods 0 to n, held in one block with the record so that the
// item's release, which frees the block, frees all of it.
#pragma once

#include <cstdint>

#include "deal/items/loan_data_values.h"
#include "deal/record/deal.h"

// Either vector NULL when not given. The texts are the caller's or the deal's interned texts.
struct cmo_loandata_forecast {
  int32_t n = 0;
  double *values = nullptr;
  const char **texts = nullptr;
};

// A new forecast block of periods 0 to n with copies of the given vectors (each may be NULL).
cmo_loandata_forecast *cm_new_loandata_forecast(cmop deal, int32_t n, const double *values,
                                                const char *const *texts);

// Remakes the forecast of the value (which has one) with both vectors, a missing one filled with
// zeros (no texts), and releases the old block; the new forecast.
cmo_loandata_forecast *cm_loandata_forecast_with_vectors(cmop deal, cmo_loandata &v);
