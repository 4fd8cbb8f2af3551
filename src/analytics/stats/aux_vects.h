// The two switchable per-period output blocks of the statistics: the discount factor (block 0)
// and the index value (block 1) of every period of the latest computation.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Mode 1 switches block `which` on, allocating it (zeroed, CMO_STATS_AUX_NVALS entries) when it
// does not exist yet, and returns it; mode 0 switches it off and keeps it; mode 2 switches it off
// and frees it. Other modes and blocks do nothing. Returns NULL except for mode 1.
double *cm_setup_stats_calc_aux_vects(cmop deal, int32_t which, int32_t mode);

// Writes the value as entry i of the block when its switch is on and it exists. Entries past
// the block's end are not written: a stream longer than the block keeps only its first periods.
void cm_stats_aux_put(cmop deal, int32_t which, int32_t i, double value);
