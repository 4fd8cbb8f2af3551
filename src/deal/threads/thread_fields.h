// The thread objects a deal record carries when its deal tree has a thread control block: the
// owner thread, the bound slot, the deal lock and the other locks, mutexes and conditions that
// the threaded parse and cash-flow runs use on one deal record. They are created by
// `cm_init_cmop_with_thread` and destroyed by `cm_free_cmop_with_thread` (deal/threads/thread_control.h).
//
// Mutexes are held by pointer (null until created); a condition is built in place only when it
// has been initialised, and its flag says so, so that teardown destroys only what exists.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "util/error_record.h"
#include "util/thlock.h"

struct cmoth_env;

// A condition variable with its initialised flag.
struct cmo_cond {
  int32_t ready = 0;
  std::optional<std::condition_variable> cv;
};

struct cmo_thread_fields {
  orvexsys_thread_t owner = 0;        // the thread that runs the deal
  cmoth_env *bound_slot = nullptr;    // the slot bound to the thread working on this record
  cmoth_env *last_bound_slot = nullptr;
  thlock deal_lock;                   // held by the thread that works on this deal record
  std::mutex *child_run_mutex = nullptr;
  cmo_cond child_run_cond;
  void *cfassum_holder = nullptr;     // assumption holder while the slot is unbound
  int32_t saved_call_depth = 0;       // error nesting level kept while the slot is unbound
  cmo_entry_frame *saved_jmpbuf = nullptr; // error jump target kept while the slot is unbound
  std::mutex *reparse_mutex = nullptr;
  cmo_cond reparse_cond;
  thlock child_link_lock;
  std::mutex *pool_queue_mutex = nullptr;
  std::mutex *pool_loop_mutex = nullptr;
  cmo_cond pool_loop_cond;
  double **loancf_pends = nullptr;    // pending loan cash-flow records
  int32_t n_loancf_pends_alloc = 0;
  int32_t n_loancf_pends = 0;
  uint8_t threaded_run = 0;           // set while a threaded parse run is in progress
  uint32_t worker_copy = 0;           // set while this record is a worker copy in its payment loop
  struct cmo *worker_parent = nullptr; // the deal the worker copy was made from
  uint8_t created = 0;                // set once the objects above were made
};
