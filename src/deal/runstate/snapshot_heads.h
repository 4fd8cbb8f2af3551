// The run-state heads that a deal-state snapshot keeps of the deal's records (see
// deal/runstate/snapshots.h): for each kind of record the fields that a period run changes and
// that must come back on thaw, in a fixed order. Each slot of this kind holds one stream record
// with the heads of its records, in chain order; a stream is filled anew by each freeze and read
// from its start by each thaw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "deal/record/deal.h"

struct cmcpy_mod;

// The bytes of one slot's heads: the room, the bytes the last freeze filled, and the read
// position of the thaw under way.
struct cmcpy_stream {
  std::vector<std::byte> bytes;
  size_t used = 0;
  size_t at = 0;
};

// True for the slots whose buffer is a stream record.
bool cmcpy_is_stream_slot(int32_t slot);

// Makes the stream records of the head's stream slots that the deal has records for.
void cmcpy_alloc_streams(cmop deal, cmcpy_mod *h);

// Freezes into, or thaws from, the stream of `slot` (nothing when the slot is empty). A thaw
// restores the records in chain order while both chain and stream last.
void cmcpy_freeze_slot(cmop deal, cmcpy_mod *h, int32_t slot);
void cmcpy_thaw_slot(cmop deal, cmcpy_mod *h, int32_t slot);
