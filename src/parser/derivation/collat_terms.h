// How far a deal's collateral can run, and the collateral vectors sized to it. The terms come
// from the pools (longest remaining, life and balloon terms), the deal clock (non-monthly
// pay-rule periods, termination, reinvestment end, the start period) and fixed allowances; they
// give the cash-flow vector size (`vect_len`, the collateral and tranche vectors without their 21
// spare entries; the tranche store's `store.cf_vectsize` follows it) and the collateral history
// size (`store.max_coll_nper`, never above 1200). The longest pool life is kept in
// `store.max_life_per`. A deal backed by child deals also runs as far as each child (the child's
// terms are carried up when it is linked, parser/children/child_terms.h).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Largest collateral history size.
constexpr int32_t CMO_MAX_COLL_VECTSIZE = 1200;

// Computes `vect_len` and `store.max_coll_nper` from the deal's terms, growing them only;
// with `apply_caller_sizes` the caller's requested size (`vectsize_override`) and added periods
// (`vectsize_extra`) are applied.
void cm_setup_collat_terms(cmop deal, int32_t apply_caller_sizes);

// (Re)allocates the deal's collateral memory blocks and groups to `vect_len` (+21 entries) and
// sets `alloc_vect_len` (and the store's `cf_vectsize`) to it. The additional collateral vectors
// (define variables, the collateral-sum vector) follow on every call.
void cm_alloc_collat_vects(cmop deal);

// SIZE_VECTORS: the collateral terms with the caller's sizes, then the vectors.
void cm_drive_size_vectors(cmop deal);
