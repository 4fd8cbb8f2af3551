// The caller's INSTRUCT index function, the first source of an index's value for a month of
// the deal (before the deal's fixed values and its index history).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_INSTRUCT_INDEX_NEGATIVE[]; // " INSTRUCT index function returns: %f for deal %.200s"

// Asks the deal's INSTRUCT index function for index `index` (sub-series `subname`; NULL: the
// name of the index's default history record, when it has one) in the month of `date`
// (YYYYMMDD). True with *value set when the function gives a value; false when the deal has no
// such function or the function hands the look-up on. A negative value is refused.
bool cm_instruct_index_value(cmop deal, int32_t index, const char *subname, int32_t date,
                             double *value);
