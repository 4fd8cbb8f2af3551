// The per-index arrays of the public handle (`ocmo_vindex_*`): for every index number of the
// deal, its record and, for the indexes the deal uses, the use mark, the sub-series count and
// the current sub-series, the current forecast's rates, two values and a setting.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Fills the handle's index information from its deal: the arrays are made anew for the deal's
// highest index number (the deal's records first brought up to the environment).
void cmo_fill_ocmo_vindex_info(OCMO *handle);
// Recomputes the deal's current index values and fills its handle's index information again;
// a deal without a handle only gets its values.
void cm_refresh_ocmo_vindex_info(cmop deal);
// Releases the arrays and nulls them.
void cm_free_ocmo_vindex_info(OCMO *handle);
