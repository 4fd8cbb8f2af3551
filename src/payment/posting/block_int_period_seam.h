// The test whether a block pays interest in a period, which the interest paid to blocks brings.
// Until it is joined here it raises "Block interest-period test cm_block_pays_int_per is not
// supported yet" and answers 0.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

int32_t cm_block_pays_int_per(cmop deal, blkp block, int32_t period);
