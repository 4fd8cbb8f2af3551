// The paid-down test of a block's collateral, which the tranche paid-down tests bring. Until it
// is joined here it raises "Collateral paid-down test of a block cm_blk_collat_paiddown is not
// supported yet" and answers 0.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

int32_t cm_blk_collat_paiddown(cmop deal, blkp block);
