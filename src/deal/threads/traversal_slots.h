// Traversal columns lent to worker threads. The per-deal visit words of deal-tree walks are
// shared by every thread, so two threads must never walk with the same column: a thread's
// environment copy borrows columns of the deal's shared environment for its outermost walk and
// gives them back afterwards, carrying the generation counters both ways so that a column's
// generations only ever grow. The deal must have a thread control block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Markers of a position of a traversal guard (its `in_use` entries): free, lent to an
// environment copy, or in a walk of the environment itself.
enum : uint8_t {
  CMO_TRAVERSE_FREE = 0,
  CMO_TRAVERSE_LENT = 1,
  CMO_TRAVERSE_IN_WALK = 2,
};

// Lends `n` free columns of the deal's shared environment to `envcopy`, waiting while fewer are
// free. Nothing when `envcopy` is the shared environment.
void cm_thread_get_traverse_recursion_slots(cmop deal, cmoenv *envcopy, int32_t n);
// Gives every column of `envcopy` back and wakes one waiting thread. Nothing when `envcopy` is
// the shared environment.
void cm_thread_release_traverse_recursion_slots(cmop deal, cmoenv *envcopy);

// The same on the traversal guard of a copy (the guard of the shared environment itself is the
// caller's to keep out).
void cm_thread_lend_traverse_columns(cmop deal, cmo_traverse_guard *copy, int32_t n);
void cm_thread_take_back_traverse_columns(cmop deal, cmo_traverse_guard *copy);
