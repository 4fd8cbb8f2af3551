// The models' index-rate vectors: before each run every index a model declared gets its 360
// monthly values from the deal's forecast of the index (the last value repeated to month 360;
// the index's current value when no forecast is given), and the deal's questions about the
// model's index dependencies and model type.
#pragma once

#include <cstdint>

#include "collateral/prepaymodels/model_record.h"
#include "deal/record/deal.h"

// Copies index i's forecast (at most 360 values; the current value alone without a forecast)
// into out[0..]; with `extend`, the last value is repeated to out[359]. Returns the count
// copied (360 when extended), 0 for an index the deal cannot resolve.
int32_t ppmdl_get_index_vect_vals(OCMO *h, int32_t i, double *out, int32_t extend);

// Fills every rate vector of h's record with 360 values; nothing without a record.
void ppmdl_get_required_index_vect_vals(OCMO *h);

// The rate vector of index i that a model function needs. Without one (nothing declared the
// index) the process ends with "Prepay fcn wants unestablished <index name>".
const ppmdl_vect &ppmdl_required_rate_vect(OCMO *h, const ppi_pmdl &r, int32_t i);

// ocmo_ppmdl_index_dep for the public handle of the deal's top deal (the engine's service behind
// cmo_ppmdl_index_dep); 0 while the top deal has no handle.
int ppmdl_deal_index_dep(cmop deal, int32_t i);

// Declares index i for the model: marks it used by the prepayment definition, sets the record's
// declared flag and gives the record a rate vector for it.
void ppmdl_declare_index(cmop deal, ppi_pmdl &r, int32_t i);
