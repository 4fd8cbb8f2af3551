// The record dispatcher of deal and update files: it classifies each record, applies the gates
// of update-file records, and hands the record to its handler slot; the INCLUDE record reads an
// include file through the same dispatcher.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_OPEN_FILE_LIMIT[]; // "OPEN_FILE_LIMIT_EXCEEDED, too many include files"
extern const char CMO_MSG_INCLUDE_NOT_OPENED[]; // "INCLUDE file %s cannot be opened"
extern const char CMO_MSG_WAVG_PRECALC[];       // "WAVG_PRECALC collateral read from CDU."

// Modes of the dispatcher.
enum : int32_t {
  CMO_CDIU_WHOLE_FILE = 0,
  // A collateral section's reader met a record that ends the section: the dispatcher takes over
  // that record (the current one, cursor at its start) and the rest of the input, and leaves
  // the end-of-file stages to the dispatcher that called the section's handler. That handler
  // then returns 1: the outer dispatcher finds the input at its end and runs them once.
  CMO_CDIU_COLLAT_END = 2,
};

// Dispatches the records from the current one to the end of the input. mode 0 reads a whole
// file; flag 1 marks a merge text (no end-of-file stages). At the end of a deal file the
// END_OF_CDI_RECORDS stage runs (after the vectors' stage when no record after the header
// records came), and after the last record of any file the AFTER_LAST_RECORD stage.
void cm_pars_cdiu_events(cmop deal, int32_t mode = CMO_CDIU_WHOLE_FILE, int32_t flag = 0);
// The end-of-file stages alone (for a file with no records after its frame).
void cm_pars_cdiu_end(cmop deal, int32_t flag);

// The INCLUDE record: "INCLUDE name" (a name relative to the including file's directory); the
// file's records are dispatched as if they stood in place of the record.
int cm_pars_include(cmop deal, int32_t rectype);

// The largest number of include files open at once is bounded by the reader's saved-state slots
// (two a file); the limit messages are CMO_MAX_PFILE_NUMBER exceeded and the one above.

// The START_COLLAT record "START_COLLAT [POOL_COUNT n [WAVG m]]": keeps the pool count and the
// weighted-average pool count. In the latest update file it is where the stage-1 parse-control
// call happens (when the top deal's and the deal's own settings hold a function); a deal then
// in mode 7 with m >= 1 takes the file's weighted-average collateral (collateral kind 7) and is
// not at trading accuracy ("WAVG_PRECALC collateral read from CDU.").
int cm_pars_start_collat(cmop deal, int32_t rectype);
