// The index a tranche's coupon depends on, as the discount margin and the additional
// information report it: the index of the tranche's first floating block with that block's
// index lag, and the proxy index that stands in for an index in the run's scenario.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The index of the first floating block among the tranche's block links (its primary coupon
// index, else the first index its coupon depends on), through cmo_maybe_change_index_to_proxy;
// `lag`, when given, receives that block's cmo_block_index_lag_to_report. A tranche without a
// floating block gives -1 and lag 0. A tranche number outside 0 to the deal's tranche count
// raises "Bad tranche# %d " (-1 should it come back).
int32_t cmoi_best_indexdep(cmop deal, int32_t trno, int32_t *lag);

// The index's proxy index when the index has a proxy and the forecast entry of the current
// scenario switches it on; otherwise the index itself. -1 and -2 pass, and so does every index
// before the top handle's run is complete (`ocmo_run_stage` below 4).
int32_t cmo_maybe_change_index_to_proxy(cmop deal, int32_t index);

// The deal's record of the index, the list first brought up to the environment for a number
// beyond it; NULL for a number still outside the list or an empty record.
const cmo_vindex_info *cm_deal_index_record(cmop deal, int32_t index);
