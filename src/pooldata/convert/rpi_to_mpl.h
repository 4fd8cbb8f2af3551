// The conversion of one raw pool-info record (a POOLPIPE pool, a history record in POOLPIPE
// form or an override record) into the master pool list record.
#pragma once

#include <cstdint>

#include "pooldata/masterlist/master_pool_list.h"

struct rpi;

// Converts `raw` into `m`: base data with `override_flag` 0, an override record laid over the
// base data with 1. The raw record is partly rewritten (defaults and derived values) and its
// owned texts are taken over. 0 converted; 1 when an error line went to `mpl_msg` or a
// sub-record conversion failed (what was converted so far stays).
int32_t pool_rpi_to_mpl_maybe_ovr(mpl *m, rpi *raw, int32_t override_flag);

// Lays the records of the slot's override files (0 to 5, in order) that hold the pool over `m`.
// 0 when every record found was converted (also when none was found); 1 when a conversion
// failed, after which no later file is applied.
int32_t pool_get_override_info(mpl *m, mplfile *slot);

// Puts the factor of `raw` into entry `month` of the factor history, growing the history when
// the entry lies beyond it.
void pool_rpi_to_mpl_subst_hist(mpl *m, const rpi *raw, int32_t month);
