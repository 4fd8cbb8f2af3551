// The number of cash-flow periods of a deal's collateral run, as the handle fill needs it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The periods the collateral run of the deal would have: the longest remaining term of its
// pools. What the full run preparation adds (reinvestment ends, child deals) is not supported
// yet and raised so.
int32_t cmo_setup_collat_cf(cmop deal);
