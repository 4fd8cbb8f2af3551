// A caller's question for the historical value of an index in a month, answered with a value or
// with a negative code that says why the history cannot give one.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The codes cmoi_get_idx_val gives instead of a value.
constexpr double CMO_IDXVAL_BAD_INDEX = -1001.0;    // number outside the list, or empty record
constexpr double CMO_IDXVAL_NO_HISTORY = -1002.0;   // no history usable for the index
constexpr double CMO_IDXVAL_BAD_SUBNAME = -1003.0;  // sub-name too long, or strict and unknown
constexpr double CMO_IDXVAL_NOT_STRICT = -1004.0;   // strict and a derived sub-series
constexpr double CMO_IDXVAL_BEFORE_HISTORY = -1005.0;
constexpr double CMO_IDXVAL_AFTER_HISTORY = -1006.0;

// The history value of index `indexno` (sub-series `subname`, NULL for none) for the first of the
// month of `date` (yyyymmdd) moved back by the deal's IDX_DEAL_OFFSET months, or one of the codes
// above. Under `strict` the sub-name must name a sub-series that keeps a history of its own;
// otherwise an unknown sub-name reads the index's first sub-series. Sub-names are compared in
// upper case.
double cmoi_get_idx_val(cmop deal, int32_t indexno, const char *subname, int32_t date,
                        int32_t strict);
