// The interface layer's thaw of a payment-by-payment snapshot.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmcpy_mod;

// Restores the deal from the snapshot (cmcpy_thaw), lets the pool engines of the run go on from
// the restored state, and returns the month of the last month paid in the restored state.
int32_t cmoi_pmt_thaw(cmop deal, cmcpy_mod *snapshot);
