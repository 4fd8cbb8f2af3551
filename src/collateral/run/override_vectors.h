// The override vectors of a re-securitised asset: inside an override-asset function the
// asset's cash-flow vectors are handed over one at a time, aligned from the supplier's base pay
// date onto the periods being run and stored into the asset's memory block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

extern const char CMO_MSG_OVRDSET_NOT_REREMIC[];
extern const char CMO_MSG_OVRDSET_NO_BASE_DATE[];
extern const char CMO_MSG_OVRDSET_TOO_LONG_CHILD[];
extern const char CMO_MSG_OVRDSET_TOO_LONG_PARSE_FCN[];
extern const char CMO_MSG_OVRDSET_LENGTH_CHANGED[];

// Stores the supplier's vector of override code `code` (entries 0 to `n`, entry 0 at the
// control record's base pay date, one month a period) into the asset's block. The first vector
// of a call fixes the month offset to the periods being run and the length; every later one
// must give the same length. NULL values set nothing (the code stays unset).
void cm_ovrdset_asset_vect(pool *pip, int32_t code, const double *values, int32_t n);
