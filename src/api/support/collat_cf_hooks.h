// The library's side of the caller's collateral cash-flow callbacks (api/ocmo_collat_cf.h): the
// hook that ocmo_get_collat_cf installs on the deal for the collateral runs to call after each
// pool, and its installer.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/runstate/override_asset_state.h"

struct mb;
struct pool;

// Installs (or, with NULL, clears) the pool hook on the deal and on each of its pool workers'
// copies. The deals of the top deal's family hand their pools to the hook once the top deal has
// it, so the top deal's hook is the family's mark.
void cmo_set_pool_coll_cf_fcn(OCMO *handle, cmop deal, cmo_pool_cf_consumer_fcn pool_hook);

// The pool hook: shows the host the block's period count and the pool deal's hand-over stage in
// the handle, then calls ocmo_pool_cf_driver with the block's principal, interest, cash-flow and
// balance vectors. Returns 0.
int32_t cmo_ipool_cf_fcn(OCMO *handle, mb *block, int32_t value, pool *pip, int32_t period,
                         int32_t zero);
