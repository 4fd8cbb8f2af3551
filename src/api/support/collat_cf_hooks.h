// The library's side of the caller's collateral cash-flow callbacks (api/ocmo_collat_cf.h): the
// hooks that ocmo_get_collat_cf installs on the deal for the collateral runs to call, after each
// pool and after the whole collateral, and their installer.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/runstate/override_asset_state.h"

struct mb;
struct pool;

// Installs (or, with NULL, clears) the pool hook and the collateral hook on the deal and on each
// of its pool workers' copies. The deals of the top deal's family hand their pools to the hook
// once the top deal has it, so the top deal's hook is the family's mark.
void cmo_set_pool_coll_cf_fcn(OCMO *handle, cmop deal, cmo_pool_cf_consumer_fcn pool_hook,
                              cmo_coll_cf_consumer_fcn coll_hook);

// The pool hook: shows the host the block's period count, the pool deal's hand-over stage and
// the pool's per-loan vectors (cmo_prepare_pool_cf) in the handle, then calls ocmo_pool_cf_driver with the block's principal, interest, cash-flow and
// balance vectors. Returns 0.
int32_t cmo_ipool_cf_fcn(OCMO *handle, mb *block, int32_t value, pool *pip, int32_t period,
                         int32_t zero);

// The collateral hook: calls ocmo_coll_cf_driver with the weighted-average pool `wavg`, 0, the
// principal, interest, cash-flow and balance vectors of `block` (group 0's) and the period, and
// returns the driver's result.
int32_t cmo_icoll_cf_fcn(OCMO *handle, mb *block, int32_t value, pool *wavg, int32_t period,
                         int32_t zero);
