// The INSTRUCT state of a deal while the writers that write one record per call walk their
// chain: which writer is active, the chain it holds (`instruct_pending`) and its next record
// (`instruct_cursor`). The state lives beside the deal record, keyed by the deal, from the first
// call until the call that finds no record left, or until an error leaves the writer.
#pragma once

#include <cstdint>

#include "api/instruct/instruct_chains.h"
#include "deal/record/deal.h"

struct cm_instruct_state {
  int32_t instruct_kind = INSTRUCT_NONE;
  void *instruct_pending = nullptr;
  void *instruct_cursor = nullptr;
};

// The deal's state, made on first use. The reference stays valid until the release.
cm_instruct_state &cm_instruct_state_of(cmop deal);
// The deal's state, or NULL when it has none.
cm_instruct_state *cm_instruct_find_state(const cmo *deal);
// Releases a pending chain of the deal's state by the routine of its kind and forgets the state.
void cm_instruct_release_state(const cmo *deal);
