// The POOL_LIST keyword of the public parser access: a caller's collateral lines parsed into
// pools of the caller's own, on a deal that is already parsed.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Reads collateral lines from the deal's reader, as a deal file's collateral section reads them,
// and returns the pools they made (NULL when there were none); they are the caller's from then
// on. The deal's own pool list, its pool counts, term maxima and group totals are as they were
// before the call, whether the lines parse or fail; the pools of failed lines are released.
pool *cm_parser_pool_list(cmop deal);
