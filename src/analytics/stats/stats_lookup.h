// The tranche and first block that the statistics of a tranche number work on.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The tranche numbered `trno` (0 the residual): NULL for a negative number; a number above the
// deal's tranche count raises "Bad tranche# %d" and gives NULL should the error come back.
trp cm_stats_tranche(cmop deal, int32_t trno);

// The first block of the tranche's block list; NULL for a NULL tranche or a tranche without
// blocks. A block number outside 1 to the deal's block count raises "Bad block# %d" and gives
// NULL should the error come back.
blkp cm_stats_first_block(cmop deal, trp t);

// 1 when the block's terms change by stages.
int32_t cm_stats_block_has_stages(const block *b);
