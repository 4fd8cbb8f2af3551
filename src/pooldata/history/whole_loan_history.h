// The factor history of a whole or issuer loan: one data file per month, read through the
// connector of the loan's agency (RFC whole loans through the ONX connector, PHM and NMB issuer
// loans through theirs).
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

// Result of `wlhist` for an agency it does not serve.
constexpr int32_t kWlhistNoAgency = 6;

// Fills `mpl_xfactors` for `count` months from the month of `start_date` (yyyymmdd), oldest
// first, from slot `top` - 1 downwards; reaching slot 0 sets it to 0.0 and ends the walk. The
// month's directory is `mpl_pathbuf` with every as-of YYMM in it replaced by the month's; a
// month without a data file gives 1.0. The as-of month and date, the directory and the access
// flag are put back. 0, or 6 (with an ERROR line) for an agency other than RFC, PHM and NMB.
int32_t wlhist(mpl *m, int32_t start_date, int32_t count, int32_t top);
// Reads the pool through the ONX connector and stores its current factor, at least 1e-20, in
// `factor`: 0, or the connector's code with `factor` 0.
int32_t pool_get_onx_hist(mpl *m, mplfile *slot, double *factor);
