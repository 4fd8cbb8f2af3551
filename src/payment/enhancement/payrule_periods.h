// The periods a payment-rule period stands for: itself and the periods without payment rules
// just before it.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 plus the periods directly before the current one that are not payment-rule periods, at most
// `most` in all (and never reaching before period 1).
int32_t cm_periods_since_last_payrule(cmop deal, int32_t most);
