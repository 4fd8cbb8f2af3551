// The credit-enhancement payout as the shortfall and writedown steps call it: the credits that
// cover the block's case pay towards the amount, booking their balances and payouts
// (payment/enhancement/credit_payout.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// What the enhancements pay towards `*amount` (lowered by what they pay) for the entity type,
// entity number, cover type and subtype given; with credits' balances and payouts booked.
double cmo_credit_payout(cmop deal, int32_t purpose, int32_t blockno, int32_t mode, int32_t kind,
                         double *amount);
