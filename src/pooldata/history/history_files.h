// Pool history data files: yearly fixed-length text records, one per pool, each with twelve
// monthly cells of factor, WAC, WAM and (from format version 1) WALA. This header gives the
// file's form and version check, the path of the history tree, and the readers and writers of
// cells and records.
#pragma once

#include <cstdint>

#include "pooldata/pipe/pool_connection.h"

// Record length and key offset by format version (-1 ends each table); the cell width is
// (record length - 8) / 12.
extern const int32_t TELHIST__LRECL[];
extern const int32_t TELHIST__OFFSET[];

// A factor of exactly the written floor reads as the paid-down marker.
constexpr double kTelhistFactorFloor = 1e-8;
constexpr double kTelhistPaidDown = 1e-20;
constexpr int32_t kTelhistNoWala = 999;

// Finds the form and format version of the slot's history data file and checks it: 0 when the
// version is 0 or 1 (stored in `mplfile_version`), 1 when the file does not open or the version
// is not supported.
int32_t telhist_format_version(mpl *m, mplfile *slot);
// The same for a history header file or an ONX ARM file: only version 0, no version default.
int32_t telhist_header_format_version(mpl *m, mplfile *slot);

// Cuts `mpl_dir` back to the root of the history tree: 0, or 27 when it has none of the marks.
int32_t pool_telhist_adjust_path(mpl *m);

// Writes one cell of the version at `cell`: 0, or 1 for an unsupported version.
int32_t pool_write_telhist_cell(mpl *m, int32_t version, char *cell, double factor, double wac,
                                int32_t wam, int32_t wala);
// Reads one cell at the cursor in the slot's version (version 0 with no slot) and advances the
// cursor past it; always 0.
int32_t pool_read_telhist_cell(mpl *m, const mplfile *slot, const char **cursor, double *factor,
                               double *wac, int32_t *wam, int32_t *wala);

// Stores WALA `wala`, which holds at reference month `ref_month` (1-12), in the WAC field of the
// first version-0 cell that carries no real WAC; a record without such a cell is left.
void pool_write_patched_wala(mpl *m, char *record, int32_t ref_month, int32_t wala);
// The WALA of month `month` (1-12) from the record's patched cell; 999 when it has none.
int32_t pool_read_patched_wala(mpl *m, const mplfile *slot, const char *record, int32_t month);

// Reads months 1 to n of a record into the connection's history arrays, element 0 month n; with
// `set_current` the last month also gives the current WAC, WAM at issue and WALA. Always 0.
int32_t pool_read_telhist_rec(mpl *m, const mplfile *slot, const char *record, int32_t n,
                              int32_t set_current);
// pool_read_telhist_rec up to the month of `asof_date`, setting the current values.
int32_t pool_read_telhist(mpl *m, const mplfile *slot, const char *record);
