// Services of the collateral group side that the collateral run calls and that join at the
// merge. Each raises "<service> <name> is not supported yet" (returning 0 when the error comes
// back), so that a run needing one stops with its name.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;

// Clears cell `period` of every allocated vector of the block.
int cm_cleanup_mb_1per(cmop deal, mb *block, int32_t period);
