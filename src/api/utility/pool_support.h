// The pool-support walk behind ocmo_parent_pips_supported_by_child_pip (see pool_support.cpp):
// the one-deal test, the tree walk, and the query over a deal's re-securitised pools.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// 1 when the pool lies in the collateral group of one of the tranche's blocks at any collateral
// period (always with the all-pools flag), else 0. The two last words are not used.
int32_t cm_pip_support_tranche_direct(cmop deal, trp t, pool *pip, int32_t all_pools, int32_t,
                                      int32_t);
// 1 when pool P of deal X (target) supports tranche T of deal D, through the re-securitised
// pools of D and its descendants, else 0.
int32_t cm_pip_support_tranche(cmop deal, trp t, cmop target, pool *pip, int32_t all_pools);
// The re-securitised pools of the deal that the pool supports, in the order of the deal's
// references and of their pools, NULL-terminated: the pool alone when it is one of the deal's
// own, an empty list when it has no handle. The list belongs to the environment the calling
// thread uses and is overwritten by the next query there.
pool **cm_parent_pips_supported_by_child_pip(cmop deal, pool *pip, int32_t all_pools);
// The same query under the deal's pool-support mutex, for a worker thread of a threaded cash-flow
// run. A missing mutex raises "THREAD_MUTEX_LOCK failed"; a raise inside the query gives the
// mutex back before it goes on.
pool **cm_thread_parent_pips_supported_by_child_pip(cmop deal, pool *pip, int32_t all_pools);
// The deal a pool belongs to, NULL for a pool without a handle. The child deals of a parsed tree
// carry their top deal's handle, so a handle names a tree rather than a deal: the pool's deal is
// the deal of that tree whose pool list holds it (the handle's deal when none does).
cmop cm_pip_deal(const pool *pip);
