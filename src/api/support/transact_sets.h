// Numbered sets of collateral transactions applied to an opened deal's pools and undone again,
// newest first: the deal's table of applied sets, the CDX reader that applies or undoes their
// transactions, and the reinstallation of the changed pool list through the public replacement.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMOI_MSG_TRANSACT_SET_MAX[];     // "... exceeds allowed maximum allowed ..."
extern const char CMOI_MSG_TRANSACT_SET_NEXT[];    // "... For NEW type it should be= ..."
extern const char CMOI_MSG_TRANSACT_SET_UNDO[];    // "... For OCMOPROCESS_TRANSACT_UNDO  type ..."
extern const char CMOI_MSG_TRANSACT_SET_TYPE[];    // "... Incorrect processing type parameter %d "

// Applies set `transact_set_num` (process type OCMOPROCESS_TRANSACT_NEW: the next number, at
// most CMO_MAX_TRANSACT_SETS) read from `cdx_fn` or `cdx_mem`, or undoes the sets from the latest
// down to that number (OCMOPROCESS_TRANSACT_UNDO), then reinstalls the deal's pool list through
// its handle. Returns 0 when the set was applied or the sets undone, the reader's quiet refusal
// (1: nothing was read, the set is dropped again) otherwise; a failed read raises its message.
int32_t cmoi_apply_collat_transact_set(cmop deal, const char *cdx_fn, const char *cdx_mem,
                                       int32_t process_type, int32_t transact_set_num);
