// The database status check: compares a local deal database with the data provider's QA list and
// writes a report of missing, damaged, outdated and obsolete files. The public entry points
// (ocmo_vscan_init, ocmo_vscan_check, ocmo_vscan_free, ocmo_vaultscan) are declared in
// api/ocmo_vscan.h; this header holds what the tests and the command line also reach.
#pragma once

#include <cstdint>
#include <cstdio>

#include "api/dbindex/index_errors.h"
#include "api/ocmo_vscan.h"

// Error types of a report line, indexing errtype_list.
enum : int32_t {
  VSCAN_ERR_DATETIME = 0,
  VSCAN_ERR_SIZE = 1,
  VSCAN_ERR_BAD_SIGNATURE = 2,
  VSCAN_ERR_NO_SIGNATURE = 3,
  VSCAN_ERR_MISSING = 4,
  VSCAN_ERR_REMOVE = 5,
  VSCAN_ERR_UNKNOWN = 6,
};
// "DATETIME", "SIZE", "SIGNATURE", "SIGNATURE", "MISSING", "REMOVE", "UNKNOWN", then NULL.
extern const char *const errtype_list[];

// The ten lines of the report's format header, joined by line ends (none after the last).
extern const char *const VSCAN_REPORT_FORMAT_HEADER;

// Writes one problem line of the report (with the column header before the first one, when
// `lines_written` is 0). Times are seconds since 1970 shown in local time; sizes in bytes.
void vscan_print(FILE *report, int32_t lines_written, const char *entry, int64_t qa_time,
                 int64_t file_time, int64_t qa_size, int64_t file_size, int32_t errtype);

// ocmo_vscan_check with the date that counts as today (yyyymmdd) given, for the month-folder
// cut-off and the version-information file.
int32_t ocmo_vscan_check_on(OCMOVSCAN *settings, int32_t today);
