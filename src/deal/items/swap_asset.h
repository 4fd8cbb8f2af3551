// What a swap or credit-default-swap asset reads of its reference asset: the reference records
// each period's outcome in a ring of four snapshots (slot = period mod 4), so that the swaps
// that follow it, which run after it, read the period they are at while the reference may have
// run up to three periods ahead.
#pragma once

#include <cstdint>

// One period of the reference asset. `per` 0 marks an empty slot.
struct swap_ref_snapshot {
  int32_t per;
  int32_t term;          // the reference's term when it recorded the period
  double default_amt;    // amount defaulting in the period
  double loss;           // loss principal
  double recovered;      // recovered principal
  double interest;
  double principal;
  double sched;          // scheduled principal
  double survival;       // survival factor
  double scale;          // amount scale
  double balance;
  double deferred;       // deferred balance
  double unit_scale;     // the reference's unit scale (wad_scale of its loan work area)
};

constexpr int32_t CMO_SWAP_RING_SLOTS = 4;
// The swap-asset model's work block on an asset's loan work area (wad_swap_ptr), copied with
// the work record: a reference asset's ring of snapshots, and a credit-default swap's run
// totals of its interest-shortfall cover, which each run's set-up starts from the line's
// ACCUM_AMT and ACCUM_PMT_AMT (the line's own amounts stay as parsed).
struct swap_ref_ring {
  swap_ref_snapshot slot[CMO_SWAP_RING_SLOTS];
  double short_carried; // interest shortfall not paid yet
  double short_paid;    // interest shortfall paid so far
};
