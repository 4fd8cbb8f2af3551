// The library version check: the header-against-library test of ocmo_version_chk and
// ocmo_version_validate (declared in api/ocmo_vscan.h), and the reader of the data provider's
// version-information file "ocmocore.inf", which says whether the library in use is current,
// outdated, unsupported, or cannot be judged.
#pragma once

#include <cstdint>
#include <cstdio>

// Modes of the reader.
enum : int32_t {
  CM_VERINFO_REPORT = 0, // comment lines into the status-check report
  CM_VERINFO_STATUS = 1, // a status code and a message for ocmo_version_validate
};

// Status codes of status mode.
enum : int32_t {
  CM_VERINFO_CURRENT = 0,     // at least the latest version
  CM_VERINFO_OUTDATED = 1,    // older than the latest, at least the oldest supported version
  CM_VERINFO_UNSUPPORTED = 2, // older than the oldest supported version
  CM_VERINFO_UNKNOWN = 3,     // no file, no release date, stale file, or no directory
};

// Lines of the file are read up to this many characters; the rest of a longer line is passed
// over, so it never counts as a line of its own.
constexpr int CM_VERINFO_LINE_MAX = 255;

// Name of the version-information file in the update-file directory.
extern const char *const CM_VERINFO_FILE_NAME;

// Messages of status mode.
extern const char *const CM_VERINFO_MSG_NOT_FOUND;
extern const char *const CM_VERINFO_MSG_STALE;

// Reads the version-information file at `path`. Report mode: writes the warning comment lines
// into `report` (required) and, when `print` is set, the warning on standard output; the
// You-Should-Use line always goes to standard output. Status mode: sets *status (when given) and
// appends to `msgbuf` (when given; it holds at most OCMO_VERSION_MSG_SIZE characters with its
// terminator), judging staleness against `today` (yyyymmdd). Other modes only open and close the
// file. Never raises an error.
void cm_pars_version_info_file_on(const char *path, int32_t mode, int32_t print, int32_t *status,
                                  char *msgbuf, FILE *report, int32_t today);

// cm_pars_version_info_file_on with today's date.
void cm_pars_version_info_file(const char *path, int32_t mode, int32_t print, int32_t *status,
                               char *msgbuf, FILE *report);
