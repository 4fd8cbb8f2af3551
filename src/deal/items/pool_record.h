// Creation, freeing and the shared rules of pool records: the copy on write of the internal
// block and the pool balance rule.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// A zero-filled pool record from the deal's allocation context, its internal block on the
// shared not-set-up dummy; NULL when the allocation fails and the context returns. The caller
// links it.
pool *cm_new_pip(cmop deal);

// The pool's private internal block: made on first write as a copy of the shared block the pool
// points at (the not-set-up dummy when it points at none), then the pool's own.
pi_internal *cm_pi_private_internal(cmop deal, pool *pip);
// True when the pool's internal block is its own (not NULL, not a shared dummy).
bool cm_pi_internal_is_private(const pool *pip);

// The pool's balance: pi_factor when pi_origbal is 0 and the pool is not CASH, else pi_factor
// times pi_origbal.
double cm_pool_balance(const pool *pip);

// Frees the pool's bond values of the additional bond-value definitions (the records and their
// vectors) and clears their count; the main vector stays.
void cm_free_piinternal_bvinfo(cmop deal, pool *pip);

// Frees one ARM step record with its rounding rules, step vectors and stage servicing record
// and nulls the slot; the chain of steps from `first`.
void cmo_free_pi_armp(cmop deal, pi_arm *&arm);
void cm_free_arm_chain(cmop deal, pi_arm *&first);

// Frees the pool with everything it owns and nulls the slot. Nothing for NULL, nor for the main
// pool of its own note association (the association owns it).
void cm_free_pip(cmop deal, pool *&pip);
