// The deal's current-balance vector, which a child deal clears before it runs for its parent.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

constexpr int32_t CMO_CURBAL_VECT_LEN = 1237;

// Clears every entry of the deal's current-balance vector, making it on first use.
void cm_zero_deal_vcurbal(cmop deal);
