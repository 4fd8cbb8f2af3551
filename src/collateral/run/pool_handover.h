// The hand-over of a pool's period cash flows, and of the whole collateral's, to the hooks that
// ocmo_get_collat_cf installs on the deal (deal/runstate/override_asset_state.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

// Hands periods from..to of the block to the hook (nothing when the deal has none). `pool_no`
// is the pool's 1-based position in the deal's pool list. With `whole_run` the block's period
// count is `to` for the call and, when `from` is 0, only period 0 is handed (the hook then reads
// the whole vectors); the count is put back on return. The calls stop after the first period
// at which the host raised an error, which is then raised in the deal. A worker copy with a pool
// cash-flow hook (poolcf_hook) hands each period to the hook instead, which keeps it for a later
// replay into the host's callback.
void cm_provide_pool_cashflows(cmop deal, pool *pip, mb *mbp, int32_t pool_no, int32_t from,
                               int32_t to, int32_t whole_run);

// Hands the deal's total collateral (group 0's block, with the deal's weighted-average pool) to
// the collateral hook for collateral period `period` (0: the whole run), inside the host call-out
// bracket; nothing when the deal has no hook. Returns the hook's result (0 without a hook). A
// deal without group 0 raises the group error.
int32_t cm_provide_collat_cashflows(cmop deal, int32_t period);

// A payment-by-payment period does not hand its collateral to a collateral hook yet: with a hook
// installed, raises "Collateral cash-flow hook of a payment-by-payment period
// cm_pmt_to_pmt_collat_cf is not supported yet".
void cm_refuse_pmt_to_pmt_collat_hook(cmop deal);
