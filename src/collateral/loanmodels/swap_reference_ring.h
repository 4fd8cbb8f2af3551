// The reference side of a swap asset: the reference asset records its period into the ring,
// and a swap takes the snapshot of its own period from it, reporting a reference that has not
// reached that period yet.
#pragma once

#include "deal/items/swap_asset.h"
#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

// The swap-asset model's work block on the work record's work area; the area and the block are
// made on first use.
swap_ref_ring &cm_swap_work_block(cmop deal, mb_work *workp);

// The reference's period (its work record's period) as a snapshot, stored into its slot.
void cm_swap_ref_record(swap_ref_ring &ring, const mb &block, const mb_work &work);

// The reference's last recorded period, or NULL before its first.
const swap_ref_snapshot *cm_swap_ref_last(const swap_ref_ring &ring);

// The snapshot of period `per` for the swap `pip` following `ref`: empty when the reference's
// term is before the period, and when the reference has not recorded the period yet (reported,
// when the deal checks at all, while the reference still has a balance).
swap_ref_snapshot cm_swap_ref_snapshot(cmop deal, const swap_ref_ring &ring, const pool &pip,
                                       const pool &ref, int32_t per);

extern const char CMO_MSG_SWAP_BEFORE_REF[]; // "SWAP asset %.100s pays before reference ..."
