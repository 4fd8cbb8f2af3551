// The test whether a tranche is paid down (with pdwhen: by its PAID_DOWN_WHEN mode), which the
// block paid-down tests bring. Until it is joined here it raises "Tranche paid-down test
// cm_tranche_paid_down is not supported yet" and answers 0.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

int32_t cm_tranche_paid_down(cmop deal, trp tranche, int32_t pdwhen);
