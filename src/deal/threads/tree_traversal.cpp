// The deal-tree traversal guard (see tree_traversal.h).
#include "deal/threads/tree_traversal.h"

#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/items/dealrefs.h"
#include "deal/items/lookups.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/traversal_slots.h"

const char CMO_MSG_TRAVERSE_MAX_LEVEL[] = "Max level of nested TRAVERSE_RECURSION calls exceeded";
const char CMO_MSG_TRAVERSE_SAME_LEVEL[] =
    "INTERNAL_ERROR: nested TRAVERSE_RECURSION call on the same level";

namespace {

cmo_traverse_guard &guard_of(cmop deal) { return cm_thread_get_cmoenvp(deal)->traverse; }

// True for the deal's shared guard and false for a worker's copy; open_walk and close_level change
// in_use marks only when it holds.
bool own_guard(cmop deal, const cmo_traverse_guard &g) {
  return deal->envp && &deal->envp->traverse == &g;
}

void visit(cmop deal, const cmo_traverse_guard &g, const void *owner,
           const std::function<void(cmop)> &work) {
  const int32_t level = g.depth - 1;
  const int32_t slot = g.mark[level];
  const int32_t gen = g.gen[level];
  // An equal in-progress mark means a reference cycle led back here, an equal done mark means a
  // second path reached a finished deal. Smaller marks are left from earlier walks on the column.
  if (deal->traverse_inprog_gen[slot] >= gen || deal->traverse_done_gen[slot] >= gen) return;
  // Set before the work and the children, so that a cycle back to this deal stops instead of
  // recursing for ever.
  deal->traverse_inprog_gen[slot] = gen;
  work(deal);
  // The references of the pool workers' copies name copies of the deal itself, which the
  // workers hand the run's settings to on their own threads.
  for (const auto &ref : deal->coll.dealrefs)
    if (ref->dr_child && !(ref->dr_kinds & CMO_DEALREF_KIND_POOLSCF))
      cm_traverse_recursion(ref->dr_child, owner, work);
  deal->traverse_done_gen[slot] = gen;
  deal->traverse_inprog_gen[slot] = 0;
}

// Closes the walk's level; the last level gives back the slots a worker's guard borrowed.
void close_level(cmop deal, cmo_traverse_guard &g) {
  const int32_t level = g.depth - 1;
  g.owner[level] = nullptr;
  // Frees only a position marked as in a walk; one lent to a worker keeps its mark.
  if (own_guard(deal, g) && g.in_use[level] == CMO_TRAVERSE_IN_WALK)
    g.in_use[level] = CMO_TRAVERSE_FREE;
  --g.depth;
  if (g.depth == 0) cm_traverse_release_recursion_slots(deal, &g);
}

void open_walk(cmop deal, cmo_traverse_guard &g, const void *owner,
               const std::function<void(cmop)> &work) {
  if (g.depth == 0) cm_traverse_get_recursion_slots(deal, &g, 1);
  if (g.depth + 1 > g.nlevels) {
    // The slot goes back before the error is raised, because close_level is not reached on this
    // path.
    if (g.depth == 0) cm_traverse_release_recursion_slots(deal, &g);
    cm_errdie(deal, 0, nullptr, CMO_MSG_TRAVERSE_MAX_LEVEL, "", "");
    return;
  }
  const int32_t level = g.depth;
  if (g.owner[level]) {
    if (g.depth == 0) cm_traverse_release_recursion_slots(deal, &g);
    cm_errdie(deal, 0, nullptr, CMO_MSG_TRAVERSE_SAME_LEVEL, "", "");
    return;
  }
  ++g.depth;
  g.owner[level] = owner;
  if (own_guard(deal, g) && g.in_use[level] == CMO_TRAVERSE_FREE)
    g.in_use[level] = CMO_TRAVERSE_IN_WALK;
  // A fresh generation makes the column's old marks stale without touching the deals: once 4
  // becomes 5, a deal marked 4 is visited again.
  ++g.gen[level];
  // The error frame gets the close handler and it is also called afterwards; the flag keeps one
  // walk from lowering depth twice.
  bool closed = false;
  const auto close = [&] {
    if (!closed) close_level(deal, g);
    closed = true;
  };
  cm_with_error_frame(deal, [&] { visit(deal, g, owner, work); }, close);
  close();
}

} // namespace

void cm_traverse_recursion(cmop deal, const void *owner, const std::function<void(cmop)> &work) {
  if (cm_thread_get_matriarch_cmop(deal)->th.threaded_run) {
    work(deal);
    return;
  }
  cmo_traverse_guard &g = guard_of(deal);
  // Compares the innermost level only: an owner found further out opens a new level.
  if (g.depth > 0 && g.owner[g.depth - 1] == owner) {
    visit(deal, g, owner, work);
    return;
  }
  open_walk(deal, g, owner, work);
}
