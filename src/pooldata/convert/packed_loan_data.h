// POOLPIPE loan data added to a pool whose loan data are packed (one block of entries with the
// extended list behind it).
#pragma once

#include "datapipe/datapipe.h"
#include "deal/items/pools.h"
#include "pooldata/masterlist/master_pool_list.h"
#include "pooldata/pipe/raw_pool_info.h"

// Runs the POOLPIPE loan-data fields of the records from `first` on over the items of the pool
// (the loan's own record, which holds the packed block) as over a plain list: values overwrite
// the items of their name, new names join the extended list, REMOVE and REMOVE_ASOF act on the
// items present. A packed entry cannot leave its block: removing one is reported as not
// supported. 0, or 1 when the fields fail (message in `mpl_msg`); the pool's items are then as
// the fields before the failing one left them.
int32_t pool_dpp_to_packed_ldp(mpl *m, dpp dp, const rpi_loandata *first, pool *pip);
