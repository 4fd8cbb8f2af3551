// The pools of a deal run on pool workers: one worker thread per worker copy of the deal, each
// with an environment slot of its own, taking pools from one queue in the order of the deal's
// pool list and projecting them in its copy.
//
// The pools' loans add into the COLLAT define-variables of the worker's copy; each pool's values
// are taken out of the copy into a record of its shares (collateral/run/worker_definevars.h),
// which the deal adds into its own variables in pool-list order, whichever worker hands the
// record over that completes the next pools.
//
// The results do not depend on which worker ran which pool: each pool is posted into the deal's
// collateral groups in pool-list order, as the run on one thread posts them. A worker that has
// projected a pool works out the pool's posting into a record (collateral/groups/
// pool_post_record.h) beside the other workers and hands the record over; each group takes the
// records' changes to it in pool-list order, applied by whichever worker finds the group free,
// so that no worker waits for its turn and the groups are applied by several workers at once. A pool whose posting cannot be recorded is posted at its turn: its
// worker waits for the pools before it, posts and passes the turn on. Nothing passes from one
// pool to the next through a copy, a slot or a memory block: the posting reads only the pool's
// own memory block and the deal's groups.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "collateral/groups/pool_post_record.h"
#include "collateral/run/one_pool_run.h"
#include "collateral/run/worker_definevars.h"
#include "deal/record/deal.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_control.h"

extern const char CMO_MSG_POOLS_THREAD_CREATE[]; // "Unable to create thread for RUN_POOLS_CF. ..."

// A pool's recorded posting waiting for the pools before it.
struct cmo_pool_handed {
  std::unique_ptr<cmo_post_record> record; // NULL: nothing handed over for this ordinal
  pool *pip = nullptr;
  int32_t n = 0;
};

// The posting order of one call. The deal's groups take the recorded postings group by group:
// each group has a cursor, the ordinal of the first pool whose changes to that group are not
// applied yet, and one thread at a time moves it over the records handed over, in pool order,
// while other threads move other groups' cursors. `next` is the first pool that not every
// group has passed; a pool whose posting is not recorded is posted at its turn, once every
// cursor has reached it, by the thread that runs it. `pool_max` is the largest last period of
// the pools posted so far (pseudo pools excepted), as the run on one thread keeps it. Every
// member is read and written under the mutex, but the records of a stretch that a group's
// cursor is being moved over, which only that thread reads until the cursor has passed them.
struct cmo_pool_order {
  std::mutex mutex;
  // The workers waiting for their turn, by the ordinal of their pool: only the worker whose
  // turn comes is woken.
  std::vector<std::pair<int32_t, std::condition_variable *>> waiting;
  // Recorded postings by ordinal (entry 0 unused), and records applied, kept for reuse.
  std::vector<cmo_pool_handed> handed;
  std::vector<std::unique_ptr<cmo_post_record>> spare;
  int32_t held = 0; // records handed over and not passed by every group yet
  // The workers waiting while too many records are held, by the ordinal of their record.
  std::vector<std::pair<int32_t, std::condition_variable *>> room_waiting;
  cmop deal = nullptr; // the deal whose groups take the postings
  // The deal's groups, each group's cursor and whether a thread is moving it.
  std::vector<group *> groups;
  std::vector<int32_t> group_next;
  std::vector<char> group_busy;
  int32_t next = 1;
  int32_t pool_max = 0;
  std::atomic<bool> aborted{false}; // a worker failed: the others stop waiting for their turn
  // The pools' COLLAT define-variable shares by ordinal (entry 0 unused), added into the deal in
  // pool-list order by one thread at a time, under their own mutex: `dv_next` is the first pool
  // whose shares are not added yet, `dv_adding` whether a thread is adding.
  std::mutex dv_mutex;
  std::vector<std::unique_ptr<cmo_pool_definevars>> dv_handed;
  int32_t dv_next = 1;
  bool dv_adding = false;
};

// Whether the collateral run of the deal hands its pools to the workers: the run allows threads,
// the control block is in cash-flow mode, the calling thread has a slot bound and the deal has
// worker copies; a bond-data deal never does (its one bond calculator record). A deal with pools backed by child deals: "Child-deal runs of pool workers
// cm_thread_spawn_all_child_cf_runs is not supported yet" (taken by a trap: the caller's thread
// runs the pools).
bool cm_thread_pool_workers_used(cmop deal, int32_t aggregate);

// Runs the deal's pools on one worker per copy and returns the largest last period of the pools
// (pseudo pools excepted). The calling thread must have a slot bound; it has one bound again on
// return, also when an error leaves. Every started worker is joined before it returns. A step
// period above 0: "Payment-by-payment pool workers cm_thread_pmt2pmt_cf_loop is not supported
// yet" (taken by a trap: 0, nothing run). A worker's error is recorded on the control block with
// the error-raised flag, which the collateral run raises on its thread.
int32_t cm_thread_run_all_poolscf(cmop deal, cmo_pool_speed_fcn speed_fcn, int32_t child_runs,
                                  int32_t step_period, int32_t, int32_t);

// A worker's pool loop in its copy: pools taken one at a time from the owner deal's queue until
// it is empty or another worker failed; returns the largest last period of its pools (pseudo
// pools excepted).
int32_t cm_thread_run_poolscf(cmop copy, cmo_pool_speed_fcn speed_fcn, int32_t step_period);

// Takes the next batch from the owner deal's queue: the stretch `first` .. `last` of the pool
// list and the pools-taken count before it in `ordinal`. A pool backed by a child deal is passed
// over; ten light pools (no balance) in a row ride along with each place of the batch. 1 when a
// batch was taken, 0 when the queue is empty.
int cm_thread_poolscf_next_pip_torun(cmop copy, pool **first, pool **last, int32_t *ordinal,
                                     int32_t batch_size, int32_t step_period);

// Starts the worker of one copy, handing it the slot and the copy's deal lock that the calling
// thread holds. A thread that cannot be started records "Unable to create thread for
// RUN_POOLS_CF. Maybe not enough memory to run." as the first worker error, sets the
// error-raised flag, gives the slot and lock back and marks the record finished.
void cm_thread_create_pools_cfrun(cmop copy, cmo_poolscf *record, cmoth_envp slot);

// The body of a worker thread. No exception leaves it: an error is recorded on the control block.
void cm_thread_poolscf_main(cmo_poolscf *record);

// Posts a projected pool into its group: on a worker, into the owner deal's group in pool-list
// order; otherwise into the deal's own (cm_pool_to_coll). A pool whose flows came from a child
// deal (`from_child`) sets its group's paid-down period to its last period.
void cm_thread_post_pool(cmop deal, int32_t n, pool *pip, mb *block, mb *rate_block, int32_t maxper,
                         int32_t from_child);

// Test seam: which pools' postings may be recorded, among those the posting allows (NULL:
// every one); the others are posted at their turn.
using cmo_post_record_filter = bool (*)(const pool *pip);
void cm_thread_set_post_record_filter(cmo_post_record_filter filter);

// Test seam: the starter of worker threads (NULL restores std::thread). A starter that throws
// std::system_error is a thread that could not be started.
using cmo_pools_thread_starter = std::thread (*)(void (*body)(cmo_poolscf *), cmo_poolscf *record);
void cm_thread_set_pools_thread_starter(cmo_pools_thread_starter starter);
