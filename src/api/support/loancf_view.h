// The handle's loan cash-flow view: the handle fields through which a host's pool cash-flow
// callback reads the per-loan cash-flow vectors of the pool being handed over (the extra loan
// vector, the reverse-mortgage, student-loan, cash-flow adjustment and further loan groups),
// wired to the per-loan vectors that the deal family keeps (collateral/run/loancf_vects.h), and,
// in a whole-loan deal, the loss vectors of the pool's block.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct mb;
struct pool;

// Remembers `block` as the block shown and points the view at the family's per-loan vectors;
// every view field is NULL when the handle has no pool callback (ocmo_pool_cf_fcn) or no vectors
// are kept. Under the deal's thread lock while threads run, since the view is the shared
// handle's. `env` names the environment whose vectors serve the block.
void cm_set_loancf_vects_mbp(OCMO *handle, cmop deal, mb *block, cmoenv *env);

// Points the five loss pointers at `block`'s loss vectors when `deal` is a whole-loan deal;
// clears them otherwise. Records the flag they were set for. The ten loss-detail pointers stay
// as the wiring (cm_set_loancf_vects_mbp) set them.
void cm_set_deal_with_losses_loancf_vects_mbp(OCMO *handle, cmop deal, mb *block);

// Makes the view show pool `pip` of `block`: wires the whole view again for every pool, even
// when `block` is the block shown already (the groups one pool drops another may use, so each
// pool starts from the whole view; the thread lock is taken each time), re-points the loss
// vectors when the pool's deal is of the other kind (whole-loan or not) than the one they were
// set for, then keeps only the groups the pool uses: the extra loan vector for
// a credit-default swap, the reverse-mortgage group for a pool with a reverse-mortgage record,
// the student-loan group for a student loan, the further loan vectors (after the first, which is
// always kept) in a deal with loan data. The view takes the block's period count, and shows the
// pool's multiplier by collateral period in a deal that has one (see ocmo_poolcf_vpool_mult in
// api/ocmo.h). `period` is the collateral period handed over (0: all).
void cmo_prepare_pool_cf(OCMO *handle, mb *block, pool *pip, int32_t period);
