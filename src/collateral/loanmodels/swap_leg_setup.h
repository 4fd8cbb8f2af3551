// The set-up of a swap leg for a run (step code 0 of the per-period loan callback): a swap
// asset, or the reference asset that anchors swaps, starts the run with the swap-asset model's
// flag clear; a credit-default swap covering interest shortfall starts its run totals from what
// its line gives (ACCUM_AMT, ACCUM_PMT_AMT); and a swap that follows another asset does not
// prepay or default of its own: its balance, defaults and losses come from its reference.
#pragma once

#include "deal/record/deal.h"

#include "deal/items/pools.h"

struct mb_work;

// A swap asset, or the reference asset (its own anchor) that swaps follow.
inline bool cm_is_swap_leg(const pool &pip) {
  return pip.pi_category == CMO_POOL_CAT_SWAP ||
         (pip.pi_cmpiservp && pip.pi_cmpiservp->serv_ref_pip == &pip);
}

void cm_swap_leg_setup(cmop deal, pool *pip, mb_work *workp);
