// The refill thread of a threaded parse: one per thread control block, running from the start of
// a threaded parse run to its end. It hands each slot's tables full arrays of ready blocks before
// they run dry, passes the arrays of blocks that threads released on to other tables, and
// returns surplus blocks to the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <thread>

#include "deal/record/deal.h"
#include "deal/threads/thread_control.h"

// Starts the refill thread unless it exists; a thread that cannot be started is raised as
// "Unable to create thread for memory REFILL. Maybe not enough memory to run."
void cm_thread_start_refill_thread(cmop deal, cmoth_ctrlp ctrl);
// Stops and joins the refill thread and frees its deal record; nothing when there is none.
void cm_thread_stop_refill_thread(cmop deal, cmoth_ctrlp ctrl);

// The refill thread's entry and loop (on its own deal record).
void cm_thread_refill_main(cmop refill_deal);
void cm_thread_refill_loop(cmop refill_deal, cmoth_ctrlp ctrl);

// Visits every parse slot whose tables asked for a refill.
void cm_thread_refill_all_env_memp(cmop deal, cmoth_ctrlp ctrl);
// Visits one marked table of class `cls`: collects its pending released arrays and fills its
// refill array, from recycled arrays or from the heap.
void cm_thread_refill_env_memp(cmop deal, cmoth_ctrlp ctrl, cmoth_mem_table *table, int32_t cls);
// Returns recycled arrays to the heap: in normal mode (final 0) keeping one spare array per
// power-of-two class and five for classes 11 to 13, and yielding to a pending refill request; in
// final mode all of them.
void cm_thread_refill_free_all_env_memp(cmop deal, cmoth_ctrlp ctrl, int final);
// Frees recycled arrays of class `cls` while more than `keep` are left; false when it stopped
// early for a pending request (only with `keep` above 0 and `yield` set).
bool cm_thread_refill_free_env_memp(cmop deal, cmoth_ctrlp ctrl, int32_t cls, int32_t keep,
                                    bool yield = false);

// Test seam: the starter of the refill thread; it returns false when no thread was started.
// NULL restores the plain std::thread start.
using cmoth_refill_starter = bool (*)(std::thread *out, cmop refill_deal);
void cm_thread_set_refill_starter(cmoth_refill_starter starter);

// Test seam: where the refill thread takes new blocks (std::malloc's contract: NULL when there is
// no memory). NULL restores std::malloc.
using cmoth_refill_heap = void *(*)(size_t size);
void cm_thread_set_refill_heap(cmoth_refill_heap heap);
