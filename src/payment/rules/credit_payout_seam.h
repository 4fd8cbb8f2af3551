// The credit-enhancement payout that covers a block's shortfalls, as the shortfall step calls it.
// The credit-support layer that pays it is not built yet: a deal without credit enhancements
// gets nothing paid, one with them stops with "Credit-enhancement payout cmo_credit_payout is
// not supported yet".
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// What the enhancements pay towards `*amount` (the block's accumulated amount of the shortfall
// kind, lowered by what they pay) for the purpose, block number, mode and kind given.
double cmo_credit_payout(cmop deal, int32_t purpose, int32_t blockno, int32_t mode, int32_t kind,
                         double *amount);
