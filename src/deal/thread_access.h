// What the error routines ask of a deal's threads: the error record, environment and top deals
// the calling thread works with, the taking of a thread lock, and the first error of a threaded
// run. Until worker threads exist these give the deal's own objects.
#pragma once

#include <cstdint>

#include "deal/deal.h"
#include "util/error_record.h"
#include "util/thlock.h"

// The thread control record of a deal run (the part used so far).
struct cmoth_ctrl {
  uint8_t threads_active = 0; // the per-worker records are used only while this is set
  thlock locks[3];            // locks[0] is the global lock, taken around the caller's
                              // error-message function
  int32_t errmsg_kind = 0;    // kind of the run's first error: 1 parse, 2 run time; 0 none yet
  const char *errmsg = nullptr; // the message buffer of that first error
};

// The error record the calling thread reports into.
cmoerrp cm_thread_get_cmoerrp(cmop deal);
// The deal environment the calling thread uses.
cmoenv *cm_thread_get_cmoenvp(cmop deal);
// The top deal the calling thread runs for.
cmop cm_thread_get_thread_top_cmop(cmop deal);
// The top deal of the deal's child-deal tree.
cmop cm_thread_get_matriarch_cmop(cmop deal);

// True while the deal's run has worker threads.
bool cm_thread_threads_active(cmop deal);

// Takes the lock (orvexsys_get_thlock) and returns its result: 1 taken, 0 busy when not waiting.
// A mutex failure ends the process with "THREAD_GET_THLOCK failed".
int cm_thread_get_thlock(thlock *lock, int wait, orvexsys_thread_t owner);
// Gives up one hold of the lock; a mutex failure ends the process.
void cm_thread_release_thlock(thlock *lock);

// Keeps the first error of a threaded run (kind 1 parse, 2 run time) with the address of the
// calling thread's message buffer; later calls change nothing. Without a thread control record it
// does nothing.
void cm_thread_set_cmoth_ctrl_errmsg(cmop deal, int kind);
