// The test whether the deal's collateral (block NULL) or a block's collateral is paid down, which
// the block paid-down tests bring. Until it is joined here it raises "Collateral paid-down test
// cm_pay_tranche_collat_paiddown is not supported yet" and answers 0.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

int32_t cm_pay_tranche_collat_paiddown(cmop deal, blkp block);
