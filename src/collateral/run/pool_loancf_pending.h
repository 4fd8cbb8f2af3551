// Pending loan cash-flow records of a worker copy: in place of the host's per-pool cash-flow
// callback, a payment-by-payment worker keeps each call, with every per-period value the callback
// can read for that pool and period, and replays the calls later under the global lock. The
// callback sees the arguments and vector values of a run without workers while the workers go
// on projecting pools.
//
// The records live in the copy's thread-side fields (deal/threads/thread_fields.h): the pointer
// array `loancf_pends` with capacity `n_loancf_pends_alloc` and count `n_loancf_pends`. Each
// record is allocated through the copy's allocation context on first use of its position and
// reused afterwards; they are released with the copy's thread-side fields.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

extern const char CMO_MSG_LOANCF_PEND_FULL[]; // "Internal error: cmo_poolscf_i_loancf_pend >= ..."

// Per-period vectors of a pool memory block that a pending record keeps: the 41 of the block's
// vector table, its ten additional vectors, and its 22 optional calculator vectors.
constexpr int32_t CMO_LOANCF_PEND_NVALUES = 73;

// The block's vector kept at `position` (0 .. CMO_LOANCF_PEND_NVALUES - 1); NULL when the block
// does not have it.
double *cm_loancf_pend_vector(const mb *block, int32_t position);

struct cmo_loancf_pend {
  pool *pip;            // the pool the values belong to
  int32_t period;
  int32_t pool_no;      // the ordinal the pool run passed on
  int32_t poolcf_stage; // the copy's hand-over status word when the record was made
  double values[CMO_LOANCF_PEND_NVALUES]; // 0 for a vector the block does not have
};

// The record at `i` of the copy's pointer array.
cmo_loancf_pend *cm_thread_loancf_pend(cmop copy, int32_t i);

// The pool cash-flow hook: keeps one call (pool, period, ordinal and the block's values at the
// period) and returns the new number of pending records. The first call sizes the array: 100
// records, 112 when the copy shifts pool periods to collateral periods. More records than that:
// "Internal error: cmo_poolscf_i_loancf_pend >= cmo_poolscf_n_loancf_pend", before anything is
// stored.
int32_t cm_thread_poolscf_pool_cashflows_fcn(cmop copy, mb *block, int32_t pool_no, pool *pip,
                                             int32_t period, int32_t);

// Replays the pending records in the order they were kept, into the calling thread's pool memory
// block, each followed by the call of the copy's per-pool cash-flow callback, all inside one
// user-callback bracket (the global lock while threads run). A callback that raises the user's
// error stops the replay; every record is dropped either way, and the user's error is raised.
void cm_thread_flush_poolscf_loancf_pend(cmop copy);
