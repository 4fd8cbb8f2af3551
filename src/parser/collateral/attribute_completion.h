// The attributes phase of the pool completion (full mode only), between the sub-pool step and
// the ARM steps: reinvestment days (and the reinvestment setting of bought collateral), the
// current LTV, the net coupon, the default category, the COMPONENT check, a varying payment
// frequency, the conventions of the stage in force, MINPMT loans without rate information, the
// line's NEXT_PAYDATE or FIRST_PAYDATE and the balloon classification (a balloon term that is no
// real balloon gets schedule code 5).
#pragma once

#include "parser/collateral/pool_completion.h"

extern const char CMO_MSG_COMPONENT_NO_SCHEDULE[]; // "Asset-backed COMPONENT loan must have ..."

// The deal's balloon-presence bits.
constexpr uint8_t CMO_DEAL_HAS_BALLOON = 1;
constexpr uint8_t CMO_DEAL_HAS_NON_BALLOON = 2;

void cm_complete_pool_attributes(cmop deal, cm_pool_completion &c);

// 1 when the loan's balloon term makes it a balloon loan (before BALLOON REAL is considered).
int cm_pool_is_balloon_loan(const pool *pip);
