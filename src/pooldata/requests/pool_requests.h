// The front door of the pool data connectors: a request for one pool by request kind and
// agency, dispatched to the reader of its data file, followed by the GNMA marks and the fixes.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

struct mb;
struct pool;

// Result codes of pool_get_data.
enum : int32_t {
  POOL_READ = 0,
  POOL_READER_FAILED = 1,
  POOL_NOT_FOUND = 2,
  POOL_PASSED_BACK = 14,
  POOL_FILE_NOT_OPENED = 15,
  POOL_NOT_SERVED = 21,
};

// Reads the pool `poolnum` of request kind `kind` and `agency` from the files in `data_path`
// into the connection; `block` (or null) receives the fixes' header values. `data_path` and
// `poolnum` are not copied and must outlive the request.
int32_t pool_get_data(mpl *m, mb *block, int32_t kind, int32_t agency, const char *data_path,
                      char *poolnum, int32_t access_flag);
// Reads the pool from the open POOLPIPE file: 0 found and converted, 1 the file is not in
// POOLPIPE form, 2 not found or not converted.
int32_t pool_get_poolpipe(mpl *m, mplfile *slot);
// Copies the ARM entries into the ARM steps of the deal's pool record, refilling the steps it
// has and appending new ones; a next-stage margin formula moves to the step. The pool record
// must be linked to its deal's handle (pi_ocmop), whose allocation context the steps take.
void pool_mplarm_to_piarm(mpl *m, pool *pip);
// Blanks the terms of a GNMA construction pool and the prefunding type of a GNMA project pool.
void pool_adjust_gnma_const_proj(mpl *m);
