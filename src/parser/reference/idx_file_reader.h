// The IDX index-rate file reader: turns the deal's IDX file into month-by-month value vectors on
// the sub-series of the indexes the deal uses, checks that the history covers the months the
// deal needs, and records the first and last month of the history on the deal's clock
// (idx_hist_start_date, idx_filled_to_date). The file's lines are held in the environment's file
// cache, so a file read for one deal is parsed from memory for the next.
//
// File layout: optional "!" comment lines (the second of two being the file-control line), the
// header "DATE" and one index name per column (a column's character position is its position in
// every later row; adjacent columns of one index are its sub-series columns), optional "SUBNAME"
// and "SUBTYPE" rows naming each column's sub-series, then one data row per month: a date and
// one field per column (a number, "NA" or blanks; a written 0 is stored as 1e-20; no value is 0.0
// in the first row and -1007.0 later).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/index_subnames.h"

extern const char CMO_MSG_IDX_NOT_FOUND[];    // "Can't find index rates reset file %s. %s"
extern const char CMO_MSG_IDX_NO_CTRLNO[];    // "In IDX file %s line #2 must be a FileCtrlno ..."
extern const char CMO_MSG_IDX_LONG_LINE[];    // "In IDX file %s line %d is longer than header ..."
extern const char CMO_MSG_IDX_UNKNOWN_COL[];  // "Unrecognized index name in column %ld in %s file"
extern const char CMO_MSG_IDX_NOT_ADJACENT[]; // "In IDX file %s columns for %s should be adjacent"
extern const char CMO_MSG_IDX_UNEXPECTED[];   // "IDX file %s should not have %s column "
extern const char CMO_MSG_IDX_LATE_START[];   // "IDX file start date %ld is later than needed %ld"
extern const char CMO_MSG_IDX_ORDER[];        // "IDX file dates out of order"
extern const char CMO_MSG_IDX_COL_MISSING[];  // " For index %s, %s column in IDX file is missing. ..."
extern const char CMO_MSG_IDX_SUBNAME[];      // "For deal %.200s subname %s(\"%s\") not found in ..."
extern const char CMO_MSG_IDX_REQUIRED[];     // "For deal %.200s index %s(\"%s\") required but ..."
extern const char CMO_MSG_IDX_EMPTY_COL[];    // "For IDX file %s: Empty column for %s(\"%s\"). "
extern const char CMO_MSG_IDX_NEED_MONTH[];   // "For IDX file %s: need %s(\"%s\") for %ld in ..."
extern const char CMO_MSG_IDX_JUMP[];         // "For IDX file %s: inconsistent last value %f ..."

// Reads the deal's index history in a CMO_IDX_READ_* mode (clock/index_setup.h): 0 from the month
// the deal needs, 1 registration (header and sub-name rows only: marks every column's index and
// sub-series used), 2 the whole file. Nothing happens when the caller gives index values through
// its index function, or once the deal's history is loaded. A missing file is fatal unless the
// deal uses vindex0. An error that stops a read puts the parse state back and drops the file's
// cache entry before it passes on.
void cm_pars_idx_file(cmop deal, int32_t mode);

// A sub-series takes part in reading when it is used for the deal's own coupons, the deal or its
// collateral, or not only for child deals.
bool cm_index_series_readable(const cmihist *h);
