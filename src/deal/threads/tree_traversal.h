// The deal-tree traversal guard: an operation that must reach every deal of a deal tree (the top
// deal and the child deals it references) visits each deal exactly once per call, also when
// references form a lattice or a cycle, and also on worker threads. Each walk takes a level of
// the calling thread's environment guard; its generation marks the deals it has finished and the
// ones it is visiting, so a deal met again in the same walk is passed over.
#pragma once

#include <functional>

#include "deal/record/deal.h"

extern const char CMO_MSG_TRAVERSE_MAX_LEVEL[];   // "Max level of nested TRAVERSE_RECURSION ..."
extern const char CMO_MSG_TRAVERSE_SAME_LEVEL[];  // "INTERNAL_ERROR: nested TRAVERSE_RECURSION ..."

// Runs `work` on `deal` and on every deal reachable through its child-deal references, each once.
// `owner` identifies the operation (any address unique to it): called again for the same
// operation from inside `work`, the call joins the walk in progress; called for another operation
// it opens a nested walk on the next level. On a threaded run (the top deal runs its workers)
// only `deal` itself is worked on: each worker calls the operation for its own deals. An error
// inside the walk puts the levels back as they were before it passes on.
void cm_traverse_recursion(cmop deal, const void *owner, const std::function<void(cmop)> &work);
