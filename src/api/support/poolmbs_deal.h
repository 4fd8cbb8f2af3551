// The run set-up of an agency pool deal (a deal formed from agency pool data, whose tranches
// pass the pools' cash through): before a full run the deal is dated at the month of the pool
// information the caller names on the handle, its indexes are reset, the pools' balances are
// totalled and classified, the collateral is clustered and every tranche takes the collateral's
// balance and coupon.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_POOLMBS_MONTH[];       // "SETUP_POOL_MBS: OCMO field ... (YYMM)"
extern const char CMO_MSG_POOLMBS_SETTLE[];      // "... earlier than MBS pool information date"
extern const char CMO_MSG_POOLMBS_SETTLE_FHLN[]; // the same for FHLMC non-gold pools

// Sets the deal up for a run from the handle's pool information month (`ocmo_latest_mb_date`,
// else `ocmo_latest_mb_yymm`). A month not set, or after the settlement, is fatal.
void cmoi_setup_poolmbs_deal(OCMO *handle, cmop deal);
