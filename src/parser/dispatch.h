// The record dispatcher of deal and update files: it classifies each record, applies the gates
// of update-file records, and hands the record to its handler slot; the INCLUDE record reads an
// include file through the same dispatcher.
#pragma once

#include <cstdint>

#include "deal/deal.h"

// Message texts.
extern const char CMO_MSG_OPEN_FILE_LIMIT[]; // "OPEN_FILE_LIMIT_EXCEEDED, too many include files"
extern const char CMO_MSG_INCLUDE_NOT_OPENED[]; // "INCLUDE file %s cannot be opened"

// Dispatches the records from the current one to the end of the input. mode 0 reads a whole
// file; flag 1 marks a merge text (no end-of-file stages). At the end of a deal file the
// END_OF_CDI_RECORDS stage runs (after the vectors' stage when no record after the header
// records came), and after the last record of any file the AFTER_LAST_RECORD stage.
void cm_pars_cdiu_events(cmop deal, int32_t mode = 0, int32_t flag = 0);
// The end-of-file stages alone (for a file with no records after its frame).
void cm_pars_cdiu_end(cmop deal, int32_t flag);

// The INCLUDE record: "INCLUDE name" (a name relative to the including file's directory); the
// file's records are dispatched as if they stood in place of the record.
int cm_pars_include(cmop deal, int32_t rectype);

// The largest number of include files open at once is bounded by the reader's saved-state slots
// (two a file); the limit messages are CMO_MAX_PFILE_NUMBER exceeded and the one above.
