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
