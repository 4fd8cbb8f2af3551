// The thread control block of a threaded deal and its environment slots: the thread counts, the
// slots with their private error records, environment copies and memory blocks, the
// thread-specific keys through which a thread finds its deal record and its slot, the owner
// locks and resource mutexes, the list of started threads and the first error of a run.
//
// A top deal gets a control block at set-up when its settings ask for threads (and name no
// call-recording file); child deals of its tree carry the same pointer. Without one, everything
// runs on the caller's thread and the accessors (deal/threads/thread_access.h) give the deal's own
// objects.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "deal/record/deal.h"
#include "deal/threads/memory_pool_fields.h"
#include "deal/threads/thread_fields.h"
#include "util/thlock.h"

// A thread-specific key: each thread sees its own value (NULL until set). Keys are numbered once
// in the process and never reused, so a value a thread left under a deleted key is never found.
struct cmoth_key {
  uint64_t id = 0; // 0: not created
};
void *cmoth_key_get(const cmoth_key &key);
void cmoth_key_set(const cmoth_key &key, void *value);

// Modes of a control block.
enum : uint8_t {
  CMOTH_MODE_OFF = 0,
  CMOTH_MODE_PARSE = 1,    // threaded parse run
  CMOTH_MODE_CASHFLOW = 2, // threaded cash-flow run
};

// Resource mutexes of the control block, in their order.
enum : int32_t {
  CMOTH_MUTEX_HANDLE = 0,        // reduced public handles of child deals
  CMOTH_MUTEX_COLLAT_VECTS = 1,  // collateral vectors of a deal
  CMOTH_MUTEX_ENV_USE_COUNT = 2, // use count of the shared environment
  CMOTH_MUTEX_CURRENCY = 3,
  CMOTH_MUTEX_BDCENTER = 4,
  CMOTH_MUTEX_COMB_BD = 5,
  CMOTH_MUTEX_INDEX_LIST = 6,
  CMOTH_MUTEX_TRTYPES = 7,
  CMOTH_MUTEX_RATE_CURVES = 8,
  CMOTH_MUTEX_STDTYPE_NAMES = 9,
  CMOTH_MUTEX_ASSETINF = 10,
  CMOTH_MUTEX_MAPLEGND = 11,
  CMOTH_MUTEX_ABSSUMID = 12,
  CMOTH_MUTEX_FOOTNOTE = 13,
  CMOTH_MUTEX_QWORDS = 14,
  CMOTH_MUTEX_RATING_AGENCIES = 15,
  CMOTH_MUTEX_RECURSIVE_BLOCK = 16,
  CMOTH_N_RESOURCE_MUTEXES = 17,
};

// Owner locks of the control block: `locks[CMOTH_LOCK_GLOBAL]` is held around the caller's
// callbacks and the shared updates while threads run.
enum : int32_t {
  CMOTH_LOCK_GLOBAL = 0,
  CMOTH_LOCK_CHILD_PARSE = 1,
  CMOTH_LOCK_CHILD_LINK = 2,
  CMOTH_N_LOCKS = 3,
};

// Values of a pending loan cash-flow record of the pool workers, and its groups.
constexpr int32_t CMOTH_N_LOANCF_PENDS = 65;

// The first error message of a threaded run is kept in a copy of this many characters.
constexpr int32_t CMOTH_ERRMSG_SIZE = CMO_MSGBUF_SIZE;

// An environment slot: the private working set of the thread that holds its slot lock.
struct cmoth_env {
  thlock slot_lock;           // held by the thread that owns the slot
  uint8_t mode = 0;           // mode the slot was last set up for
  cmoenv *envp = nullptr;     // reduced copy of the deal environment
  cmoerrp errp = nullptr;     // the slot's error record
  void *cfassum_holder = nullptr; // the binding thread's assumption holder while bound
  mb *pool_mbp = nullptr;
  mb *shifted_pool_mbp = nullptr; // made on first use
  mb *util_mbp = nullptr;
  mb **stltsf_pool_mbps = nullptr; // four student-loan-status blocks, made on first use
  cmoth_slot_mem mem;              // size-class memory tables of a threaded parse
};

// A started thread.
struct cmoth_thread_rec {
  cmoth_thread_rec *next;
  std::thread thread;
};

struct cmoth_ctrl {
  int32_t n_slots = 0;            // the largest of the four counts
  int32_t n_parse_threads = 0;    // slots usable in a threaded parse
  int32_t n_cf_threads = 0;       // slots usable in a threaded cash-flow run
  int32_t n_pool_workers = 0;     // pool cash-flow workers, at most n_cf_threads
  cmoth_env **slots = nullptr;
  cmoth_key deal_key;             // the deal record a thread works for
  cmoth_key slot_key;             // the slot bound to a thread
  std::mutex *slot_mutex = nullptr;
  cmo_cond slot_freed;            // signalled when a slot is given back
  int32_t traverse_recursion_nslots_in_use = 0;
  std::mutex *traverse_mutex = nullptr;
  cmo_cond traverse_cond;
  std::mutex *child_cf_pending_mutex = nullptr;
  thlock locks[CMOTH_N_LOCKS];    // global, child-parse and child-link locks
  std::mutex *parent_pool_mutex = nullptr;
  std::atomic<uint8_t> error_raised{0}; // set by cm_thread_raise_errdie; workers poll it and stop
  uint8_t not_forced = 1;         // 0 when a count of 10000 or more forced threads on
  uint8_t pool_copies_ready = 0;
  int32_t errmsg_kind = 0;        // first error of the run: 1 parse, 2 run time; 0 none
  char errmsg[CMOTH_ERRMSG_SIZE] = {}; // copy of the first error's message
  orvexsys_hooks hooks{nullptr, nullptr}; // the deal's allocation context points here
  std::atomic<uint8_t> mode{CMOTH_MODE_OFF}; // polled by the workers without a lock
  cmoth_thread_rec *threads = nullptr; // started threads, newest first
  std::mutex *thread_list_mutex = nullptr;
  std::mutex *resource_mutexes[CMOTH_N_RESOURCE_MUTEXES] = {};
  cmoth_refill_state refill;      // the refill thread of a threaded parse
};
using cmoth_ctrlp = cmoth_ctrl *;
using cmoth_envp = cmoth_env *;

// ---- Control block and the thread objects of deal records ----

// Builds the control block of a top deal from the four thread counts of its settings (`counts`
// points at altu_v_max_threads), stores it in the deal and points the deal's allocation context
// at its hooks. Failures are raised through the deal.
void cm_thread_init_cmoth_ctrlp(cmop deal, const int32_t *counts);
// Destroys the deal's control block with its slots and nulls the pointer; nothing without one.
// No worker may be running.
void cm_thread_free_cmoth_ctrlp(cmop deal);
// Creates the thread objects of a deal record when it has a control block.
void cm_init_cmop_with_thread(cmop deal);
// Destroys them and frees the pending loan cash-flow records.
void cm_free_cmop_with_thread(cmop deal);
// Checks the group sizes of a pending loan cash-flow record against CMOTH_N_LOANCF_PENDS.
void cm_thread_qa_cmoth_n_loancf_pends(cmop deal);

// ---- Mutexes of the control block ----

// Locks and unlocks a mutex; a missing mutex raises "THREAD_MUTEX_LOCK failed" (or UNLOCK).
void cm_thread_mutex_lock(cmop deal, std::mutex *mutex);
void cm_thread_mutex_unlock(cmop deal, std::mutex *mutex);

// Holds resource mutex `which` of the deal's control block for its lifetime, when the deal has a
// control block whose mode is not 0; otherwise takes nothing.
class cmoth_resource_guard {
public:
  cmoth_resource_guard(cmop deal, int32_t which);
  ~cmoth_resource_guard();
  cmoth_resource_guard(const cmoth_resource_guard &) = delete;
  cmoth_resource_guard &operator=(const cmoth_resource_guard &) = delete;

private:
  cmop deal_;
  std::mutex *mutex_;
};

// ---- Slots ----

// Takes a free slot for the calling thread, or NULL when none is free and `wait` is 0. Only the
// slots the current mode allows are candidates.
cmoth_envp cmo_thread_get_envp(cmop deal, cmoth_ctrlp ctrl, int wait);
// Gives a taken slot back: releases its lock and wakes a thread waiting for a slot.
void cm_thread_give_back_envp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot);
// Creates what the slot lacks for the current mode and records the mode in it.
void cm_thread_init_cmoth_envp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot);
// The slot's environment copy: a reduced environment.
void cm_thread_alloc_cmoth_env_cmoenvp(cmop deal, cmoth_ctrlp ctrl, cmoth_envp slot);
// Frees the slot's environment copy and nulls the pointer.
void cm_thread_free_cmoth_env_cmoenvp(cmop deal, cmoth_envp slot);
// Frees the four student-loan-status blocks of the slot (NULL: the calling thread's bound slot).
void cm_thread_free_v_stltsf_pool_mbps(cmop deal, cmoth_envp slot);

// Binding a slot to a thread: deal/threads/slot_binding.h.

// ---- Threads and errors ----

// Pushes a started thread on the control block's thread list (the list then owns the thread).
void cm_thread_add_threadt(cmop deal, std::thread thread);
// Joins and removes every started thread; a slot the deal holds is given back while it waits
// and taken again afterwards.
void cm_thread_wait_delete_all_threads(cmop deal);
// Sets the error-raised flag, which stops the workers.
void cm_thread_raise_errdie(cmop deal);
// Copies the first error message of the run into the calling thread's error record (unless it
// is the record that raised it) and returns its kind; 2 without a control block.
int cm_thread_get_cmoth_ctrl_errmsg(cmop deal, int ignored);

// ---- Per-run entry and exit of a threaded parse ----

// Starts a threaded parse run: 1 when threads are on for it, 0 when they stay off.
int cmo_thread_ocmo_deal_init(cmop deal, int ignored);
// Ends it: waits for the started threads and, in a threaded parse, gives the slot back.
void cmo_thread_ocmo_deal_fini(cmop deal, int ignored);

