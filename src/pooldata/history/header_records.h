// The pool history header records (one 50-byte record per pool with the values that do not
// change from month to month) and the CUSIP-table records and keys.
#pragma once

#include <cstdint>

#include "pooldata/pipe/pool_connection.h"

// Record length and key offset of the header file by format version (-1 ends each table).
extern const int32_t TELHIST_HEADER_LRECL[];
extern const int32_t TELHIST_HEADER_OFFSET[];

// Parses a 50-byte header record into the connection's pool record.
void pool_read_mpl_telhist_header(mpl *m, const char *record);
// Formats the connection's pool record as a header record of version 0 into the buffer's first
// 50 bytes (no terminating zero is added); always 0.
int32_t pool_write_telhist_header(mpl *m, int32_t version, char *buffer);

// Parses a CUSIP-table record of the connection's agency into `pool_cusip` and the two name
// buffers; nothing is read unless both name buffers are set.
void pool_read_mpl_cusiptbl(mpl *m, const char *record);
// Writes the CUSIP-table key of the connection's pool for a file type (0 to 4) and returns the
// position just after it; a bad type or agency ends the program.
int32_t pool_write_mpl_cusiptbl(mpl *m, char *buffer, int32_t file_type);
