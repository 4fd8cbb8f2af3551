// What the discount margin of a tranche needs to know of its index: the index lag of the
// tranche, the index level below which a block's coupon limit binds, and the caller's explicit
// index forecast.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The index lag in months of the tranche: the lag cmoi_best_indexdep reports for its first
// floating block; 0 for a NULL tranche or a tranche without a floating block.
int32_t cm_calc_index_lag_for_dm(cmop deal, trp t);

// The index level below which the block's coupon floor (or an inverse floater's cap) binds:
// the explicit index floor when given, else (coupon limit - margin) / multiplier for a block
// whose coupon and margin are plain numbers; 1e-20 for a result of exactly 0.0; 0.0 for a block
// that does not float or has no such limit.
double cm_index_floor_for_dm(cmop deal, blkp b);

// The handle's index forecast at the date: the entry of the month counted from the forecast's
// first date plus 1, clamped to the forecast's entries. 0.0 without a forecast.
double cm_get_DM_index_from_fcastp(cmop deal, int32_t date);
