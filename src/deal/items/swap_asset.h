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
};

constexpr int32_t CMO_SWAP_RING_SLOTS = 4;
struct swap_ref_ring {
  swap_ref_snapshot slot[CMO_SWAP_RING_SLOTS];
};
