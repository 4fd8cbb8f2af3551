// The prepayment-penalty summary that the cluster keys compare: the penalty types of a loan's
// schedule from a start period on.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"

// Bits added to the OR of the types.
constexpr int32_t CM_YM_NO_END = 0x200; // the penalty has no end period (no free tail)
constexpr int32_t CM_YM_MIXED = 0x400;  // the types change before the last period

// The OR of the restriction types of periods s to ym_n (the first period's type alone for a
// one-period schedule, 0 from a start beyond the schedule), with CM_YM_MIXED when a later period
// other than the last brings a new non-zero type, and CM_YM_NO_END without a free tail. 0 for a
// record without periods.
int32_t ym_vecttype(const ymp *ym, int32_t s);
