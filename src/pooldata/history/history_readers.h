// The readers that put the pool history files to use through the connection's file table: a
// pool's header record, its CUSIP-table record, the twelve months of its yearly history record,
// and the number of months of a year's history file that carry data.
#pragma once

#include <cstdint>

#include "pooldata/pipe/pool_connection.h"

// Result of a history reader that finds no record of the pool.
constexpr int32_t kTelhistNotFound = 2;
// Result of a history reader for an agency without pool history files.
constexpr int32_t kTelhistNoAgency = 22;

// Finds `mpl_poolnum` in the open header file and parses its record into the connection: 0, or
// 2 when the pool is absent (the pool record is then left as it was).
int32_t pool_get_telhist_header(mpl *m, mplfile *slot);
// Finds the CUSIP in `mpl_poolnum` in the open CUSIP table and parses its record: 0, or 2 when
// the key is missing, not 8 or 9 characters long, begins with a space, or is not in the table.
int32_t pool_get_cusiptbl(mpl *m, mplfile *slot);

// Reads all twelve cells of a history record into the history arrays, without current values;
// always 0.
int32_t pool_read_hist_telhist(mpl *m, const mplfile *slot, const char *record);
// Clears the 60 factor months and reads the pool's whole year from the open history file: 0, 2
// the pool is not in the file, 22 the agency has no history.
int32_t pool_get_hist_telhist(mpl *m, mplfile *slot);

// The number of the last month of `year` (0 to 12) that the agency's history file under `dir`
// (root/YYYY) has data for; 12 for years before 1995, at least 5 for 1995, 0 when the file does
// not open or holds no record. `tape_letter` 'A', 'B' or 'C' picks the GNMA tape; any other
// letter reads tape C.
int32_t pool_latest_telhist_yymm(int32_t agency, const char *dir, int32_t year, char tape_letter);

// Reads the pool `mpl_poolnum` of `mpl_agency` as of `asof_month` from the history tree above
// the connection's directory: header, the as-of year's months up to the as-of month, and the
// index information asked for; a pool in its issue month comes from the new-issue file. 0 read;
// 2 not in the history file, or (new issue) the pool has a header or is past its issue month; 3
// no year file; 12 no new-issue file or record; 13 no header file; 22 agency without history;
// 27 directory without a history root. The request kind, directory and access flag are those of
// entry on every way out.
int32_t pool_get_telhist(mpl *m);

// Fills the extended history arrays (`mpl_xfactors` and, with `mpl_want_hist`, the WAC, net
// rate, WAM and WALA beside it) for the `n` months from the month of `start_date` (yyyymmdd),
// newest first: the last month lands at position `out_len` - n. The yearly files lie under
// `hist_dir`/YYYY. 0, or 5 when a year file is missing (its months are skipped) or `hist_dir`
// is not set. Months that would land before position 0, or in arrays not allocated, are not
// written.
int32_t telhist(mpl *m, int32_t start_date, int32_t n, int32_t out_len);
// For GNM2 pools asked for ARM information with full history: reads the ARM information of the
// `n` months up to `asof_month` + n - 1, latest first, then puts the pool's own ARM record and
// state back. Always 0.
int32_t pool_get_hist_arm_wac(mpl *m, mplfile *slot, int32_t n);
