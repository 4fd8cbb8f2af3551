// Index history carried in a deal's own update files: the INTERNAL_IDX_INFO sections of a deal
// that declares DEFINE IDXFILE USE_INTERNAL_IDX_INFO, read into the sub-series histories while
// each update file is parsed (latest first, so later sections reach further back), and the
// completion of the deal's history dates when the IDX reader hands over instead of reading a
// file.
//
// Section format, after the record INTERNAL_IDX_INFO, up to the first line beginning with "!":
// one line per sub-series, INDEX("subname") ASOF date [n] v1 ... vn, v1 the as-of month's value
// and each next one the month before; a value is a number (a written 0 is kept as 1e-20) or "NA".
#pragma once

#include "deal/record/deal.h"
#include "deal/runstate/index_subnames.h"

extern const char CMO_MSG_INTIDX_FORMAT[];      // "INTERNAL_IDX_INFO in %s requires %s(...) ..."
extern const char CMO_MSG_INTIDX_SUBNAME[];     // "CM_PARS_INTERNAL_IDX_INFO: internal error-..."
extern const char CMO_MSG_INTIDX_POSITIVE[];    // "INTERNAL_IDX_INFO for %s(\"%s\") ... positive"
extern const char CMO_MSG_INTIDX_TOO_MANY[];    // "... expects only %d index values"
extern const char CMO_MSG_INTIDX_NEED_START[];  // "... need data starting from %04d "
extern const char CMO_MSG_INTIDX_USE[];         // "CM_PROCESS_INTERNAL_IDX_INFO: internal ..."
extern const char CMO_MSG_INTIDX_NEED_INITIAL[]; // "USE_INTERNAL_IDX_INFO for %s requires ..."
extern const char CMO_MSG_INTIDX_NOT_FOUND[];   // "For deal %.200s subname %s(\"%s\") not found ..."

// Where a sub-series' history came from: 2 for INTERNAL_IDX_INFO sections, else 0. Kept in
// bit 1 of the sub-series' flags, so a parent copying a child's histories can tell.
constexpr uint32_t CMIH_FLAG_INTERNAL_SOURCE = 2u;
inline int cmih_source(const cmihist *h) {
  return (h->cmihist_flags & CMIH_FLAG_INTERNAL_SOURCE) ? 2 : 0;
}

// Reads one INTERNAL_IDX_INFO section of the update file being parsed; its closing "!" line stays
// the current record. A deal that did not declare USE_INTERNAL_IDX_INFO skips the section.
void cm_pars_internal_idx_info(cmop deal);

// Completes the deal's index history from the sections read (or, when none was, from the
// initial values at the issue update date) and sets the history's first and filled months.
void cm_process_internal_idx_info(cmop deal);
