// The accessors through which engine code reaches the calling thread's objects of a deal: the
// error record, the environment, the memory blocks and the top deals. On a thread that has an
// environment slot of the deal's thread control block bound they give the slot's objects; on any
// other thread (and for a deal without threads) the deal record's own. Also here: the taking and
// release of owner locks and the recording of a threaded run's first error.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/threads/thread_control.h"
#include "util/error_record.h"
#include "util/thlock.h"

// The slot bound to the calling thread in the deal's control block, or NULL.
cmoth_envp cm_thread_bound_slot(cmop deal);

// The error record the calling thread reports into.
cmoerrp cm_thread_get_cmoerrp(cmop deal);
// The deal environment the calling thread uses.
cmoenv *cm_thread_get_cmoenvp(cmop deal);
// The shared environment behind `env` (NULL: the calling thread's): a worker's reduced copy gives
// the deal's own. Tables that every thread reads in one copy are loaded and kept there.
cmoenv *cm_thread_shared_cmoenvp(cmoenv *env, cmop deal);
// The top deal the calling thread runs for: the deal record bound to the thread, else the top
// deal of the tree.
cmop cm_thread_get_thread_top_cmop(cmop deal);
// The top deal of the deal's child-deal tree.
cmop cm_thread_get_matriarch_cmop(cmop deal);
// The pool and utility memory blocks the calling thread uses; the setter changes the one the
// getter gives.
mb *cm_thread_get_pool_mbp(cmop deal);
void cm_thread_set_pool_mbp(cmop deal, mb *block);
mb *cm_thread_get_util_mbp(cmop deal);
// The shifted pool block and student-loan-status block i (0 to 3) the calling thread uses; a
// slot's are made on first use, as are the top deal's.
mb *cm_thread_get_shifted_pool_mbp(cmop deal);
mb *cm_thread_get_stltsf_pool_mbp(cmop deal, int32_t i);

// True while the deal has a thread control block whose mode is not 0.
bool cm_thread_threads_active(cmop deal);

// Takes the lock (orvexsys_get_thlock) and returns its result: 1 taken, 0 busy when not waiting.
// A mutex failure ends the process with "THREAD_GET_THLOCK failed".
int cm_thread_get_thlock(thlock *lock, int wait, orvexsys_thread_t owner);
// Gives up one hold of the lock; a mutex failure ends the process.
void cm_thread_release_thlock(thlock *lock);

// Holds a thread lock for the length of a scope (a thread that holds it already takes it again by
// count); a null lock takes nothing. The hold is given back however the scope ends, an error
// passing through it included, so that no other thread waits for ever on a lock left behind.
class cmo_thlock_hold {
 public:
  explicit cmo_thlock_hold(thlock *lock);
  ~cmo_thlock_hold();
  cmo_thlock_hold(const cmo_thlock_hold &) = delete;
  cmo_thlock_hold &operator=(const cmo_thlock_hold &) = delete;

 private:
  thlock *lock_;
};

// Holds the control block's global lock for the length of a scope while the deal's threads run;
// takes nothing otherwise. The lock serialises the caller's callbacks and the updates of state
// that every thread of the deal sees.
class cmoth_global_lock_hold : public cmo_thlock_hold {
 public:
  explicit cmoth_global_lock_hold(cmop deal);
};

// Keeps the first error of a threaded run (kind 1 parse, 2 run time) with a copy of the calling
// thread's message; later calls change nothing until the next cash-flow run clears the kind.
// Without a thread control block it does nothing.
void cm_thread_set_cmoth_ctrl_errmsg(cmop deal, int kind);
