// The deal's excess capacity (see deal/items/excess_capacity.h).
#include "deal/items/excess_capacity.h"

#include "deal/errors/not_supported.h"

// Any mode other than CMO_EXCESS_CAPACITY_ORIG is reported as EXCESS_CAPACITY; the 0.0 is reached
// only when the error call returns.
double cm_get_excess_capacity(cmo *deal, int32_t mode) {
  const char *name = mode == CMO_EXCESS_CAPACITY_ORIG ? "ORIG_EXCESS_CAPACITY" : "EXCESS_CAPACITY";
  cm_not_supported(deal, "Standardized variable value of", name);
  return 0.0;
}
