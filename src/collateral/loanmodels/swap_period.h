// The swap-asset steps of the per-period loan callback: the period start keeps a paid-down swap
// running while its reference still runs; the period end records a reference asset's period and
// follows it for a swap.
#pragma once

#include "deal/items/swap_asset.h"
#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

void cm_swap_asset_curper_start(cmop deal, pool *pip, mb_work *workp);
void cm_swap_asset_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp);

// The two steps with the reference's ring given.
void cm_swap_asset_start_with_ring(pool *pip, mb_work *workp, const swap_ref_ring &ring);
void cm_swap_asset_end_with_ring(cmop deal, pool *pip, mb *mbp, mb_work *workp,
                                 swap_ref_ring &ring);

// A paid-down swap whose reference runs on in a group that lasts longer than the swap's.
void cm_swap_asset_curper_end_group_paiddown_check(cmop deal, pool *pip, mb_work *workp,
                                                   const swap_ref_ring &ring);
