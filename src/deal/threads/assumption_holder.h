// The assumption holder of a deal record: the private deep copy of a run's cash-flow assumptions
// that a thread working on that record reads through its bound slot. The holder is made at the
// record's first bind and kept; its copy is made at a bind that finds it empty, from the top
// deal's frozen copy of the run's assumptions, and emptied at the start of every threaded
// cash-flow run, so that no thread reads the assumptions of an earlier run.
#pragma once

#include "api/ocmo_cfassum.h"
#include "deal/record/deal.h"

struct cmoth_cfassum_holder {
  cfassum *copy = nullptr; // the thread's deep copy; NULL until the next bind makes it
  void *second = nullptr;  // released with the holder
  cfassum plain{};         // the deep copy's top-level record, byte for byte
};

// The holder of `deal` (NULL before its first bind).
cmoth_cfassum_holder *cm_thread_cfassum_holder(cmop deal);

// Step of the bind for the thread's deal record `own`: makes the holder when missing and, when it
// holds no copy, a deep copy of the run's assumptions (the top deal's frozen copy, else what the
// thread would read without a slot). Returns the holder for the slot.
cmoth_cfassum_holder *cm_thread_fill_cfassum_holder(cmop own);

// Releases the holder's deep copy (the holder stays), so that the next bind copies again.
void cm_thread_empty_cfassum_holder(cmop deal);

// Releases the holder with its copy and second word; part of the deal's thread-object teardown.
void cm_thread_free_cfassum_holder(cmop deal);

// The holder bound to the calling thread through its slot, or NULL.
cmoth_cfassum_holder *cm_thread_get_cmoth_cfassump(cmop deal);

// Refreshes the calling thread's copy in its bound holder from the deal's active assumptions as
// a thread without a slot reads them (after a caller's callback may have changed them) and
// returns it; NULL without a bound holder.
cfassum *cm_threads_update_cmoth_cfassum_activep(cmop deal, int32_t ignored);
