// The pool workers' deal copies of a deal: one record per copy on the deal's worker-copy list,
// with the run state the pool-worker driver keeps for it, and the deal-record fields of the
// shared pool queue. The copies are made by the deal's parse (parser/children/worker_copy_parse.h)
// and live as long as the deal; the list is released with the deal.
#pragma once

#include <cstdint>

struct cmo;
struct pool;
struct cmo_pool_order;

// States of a worker-copy record.
enum : int32_t {
  CMO_POOLSCF_IDLE = 0,
  CMO_POOLSCF_RUNNING = 1,
  CMO_POOLSCF_FINISHED = 2,
  CMO_POOLSCF_COLLECTED = 3,
  CMO_POOLSCF_STOP = 4,
};

struct cmo_poolscf {
  cmo_poolscf *next = nullptr;
  cmo *copy = nullptr;          // the worker copy (owner link: the deal it works for)
  void *speed_fcn = nullptr;    // the collateral run's per-pool speed function, or NULL
  int32_t step_period = 0;      // 0 a full run; the period of a payment-by-payment step
  int32_t state = CMO_POOLSCF_IDLE;
  int32_t result = 0;           // last period with collateral cash flow of the copy's run
};

// The deal-record fields of the pool workers.
struct cmo_pool_worker_fields {
  cmo_poolscf *copies = nullptr; // worker-copy list; NULL when the deal has no copies
  pool *queue_cursor = nullptr;  // next pool not yet handed to a worker; NULL: queue empty
  int32_t pools_taken = 0;       // pools handed out in this call (child-backed ones not counted)
  // The running call's posting of the pools into the deal in pool-list order
  // (collateral/run/pool_workers.h); NULL outside a call. Not owned.
  cmo_pool_order *order = nullptr;
};

// The first record of the deal's list in `state`, or NULL.
cmo_poolscf *cm_thread_get_poolscfp(cmo *deal, int32_t state);
// The copy of the record at `cursor`, advancing the cursor; NULL (cursor left) at the end. Start
// the cursor at the deal's list to apply a change to the deal and then to every copy.
cmo *cm_thread_next_poolscf_cmop(cmo *deal, cmo_poolscf **cursor);
// Pushes a new idle record for `copy` at the head of the deal's list.
cmo_poolscf *cm_thread_add_poolscf(cmo *deal, cmo *copy);
// Releases one copy, or a record set up like one that failed half-way: a full teardown that
// leaves alone the control block, error record and environment it shares with its deal.
void cm_thread_free_poolscf_copy(cmo *copy);
// Releases every copy (a full teardown of its deal record, which leaves alone the control block
// and the environment it shares with the deal) and every record; the list becomes NULL.
void cm_thread_free_poolscf_list(cmo *deal);
