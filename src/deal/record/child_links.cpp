// The links between the deals of a deal tree (see deal/record/child_links.h).
#include "deal/record/child_links.h"

#include <algorithm>

#include "deal/errors/not_supported.h"
#include "deal/items/dealref_pending.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/record/teardown.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

bool threaded_parse(const cmo *deal) {
  return deal->thctrl && deal->thctrl->mode == CMOTH_MODE_PARSE;
}

bool threads_on(const cmo *deal) {
  return deal->thctrl && deal->thctrl->mode != CMOTH_MODE_OFF;
}

void add_once(std::vector<cmop> &v, cmop d) {
  if (std::find(v.begin(), v.end(), d) == v.end()) v.push_back(d);
}

void erase_all(std::vector<cmop> &v, cmop d) { v.erase(std::remove(v.begin(), v.end(), d), v.end()); }

void unlink_ref_pools(cmop deal, cmo_dealref &ref, cmop child) {
  for (pool *pip : ref.dr_pools) {
    if (!pip) break;
    cm_unlink_pip_from_pi__cmop(deal, pip, child);
  }
}

// A reference drops its child: its pools are unlinked and cleared.
void drop_ref_links(cmop parent, cmo_dealref &ref, cmop child) {
  unlink_ref_pools(parent, ref, child);
  std::fill(std::begin(ref.dr_pools), std::end(ref.dr_pools), nullptr);
}

void unchain(cmop child) {
  cmop top = cm_thread_get_matriarch_cmop(child);
  const cmo_thlock_hold hold(threaded_parse(child) ? &child->thctrl->locks[CMOTH_LOCK_CHILD_LINK]
                                                   : nullptr);
  for (cmop d = top; d && d != child; d = d->next_in_tree) {
    if (d->next_in_tree == child) {
      d->next_in_tree = child->next_in_tree;
      break;
    }
  }
  child->next_in_tree = nullptr;
}

// A bound IMPORT variable reads the EXPORT vector that its child deal owns: when the child leaves
// the parent the variable is unbound, so that nothing reads the vector once the child is freed.
void unbind_imports(cmop parent, cmop child) {
  for (definevar *dv = parent->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_IMPORT && dv->dv_import_child == child) cm_unbind_import(dv);
}

// The teardown of the deal's own tree frees what the unlink lets go.
void unlink_and_free(cmop deal, cmop child, int32_t free_orphans) {
  if (cm_unlink_one_child(deal, child, free_orphans)) cm_free_pi_cmop(deal, child, 1);
}

// A reference is handed to a replacement child by the child-deal layer, which installs its
// relink in the engine's services; a program without it refuses the replacement.
bool refuse_replacement(cmop deal, cmop child, cmop replacement) {
  if (!replacement || cm_engine_services_table().relink_dealref) return false;
  cm_not_supported(deal, "Relinking to a replacement of child deal", child->deal_name.c_str());
  return true;
}

// Pools of the parent that still name the child after its references let it go: a pool that no
// reference lists would otherwise keep pointing at a child that may be freed.
void clear_pools_of(cmop parent, cmop child) {
  for (pool *p = parent->run.pools; p; p = p->pi_next) {
    if (p->pi_cmop != child) continue;
    p->pi_cmop = nullptr;
    p->pi_ocmop_child = nullptr;
  }
}

// The replacement takes whichever of the child's tranche-vector requests ask more than its own.
void take_vector_requests(cmop replacement, const cmo *child) {
  for (int32_t i = 0; i < CMO_N_OCMOTV; ++i)
    replacement->tranche_vect_requests[i] =
        std::max(replacement->tranche_vect_requests[i], child->tranche_vect_requests[i]);
}

} // namespace

void cm_add_mommy_cmop(cmop child, cmop parent) {
  if (!child->parent) child->parent = parent;
  add_once(child->parents, parent);
}

void cm_add_child_cmop(cmop parent, cmop child) {
  const cmo_thlock_hold hold(cm_thread_threads_active(parent) ? &parent->th.child_link_lock : nullptr);
  add_once(parent->children, child);
}

void cm_unlink_pip_from_pi__cmop(cmop, pool *pip, cmop child) {
  if (!child || child->up_pip != pip) return;
  child->up_pip = nullptr;
}

cmop cm_remove_find_parent(cmop child, cmop parent) {
  bool found = parent == nullptr;
  cmop other = nullptr;
  for (cmop p : child->parents) {
    if (found && other) break;
    if (p == parent && !found) {
      found = true;
      continue;
    }
    if (!other) other = p;
  }
  if (parent && std::find(child->parents.begin(), child->parents.end(), parent) !=
                    child->parents.end()) {
    cm_remove_transfer_one_parent_links(parent, child, nullptr);
    erase_all(child->parents, parent);
  }
  if (parent && child->parent == parent) {
    child->parent = other ? other : cm_thread_get_matriarch_cmop(child);
    if (other && !child->up_pip) cm_relink_cmo_up_pip(child, other, nullptr);
  }
  return other;
}

void cm_remove_transfer_one_parent_links(cmop parent, cmop child, cmop replacement) {
  if (refuse_replacement(parent, child, replacement)) return;
  const cmo_thlock_hold hold(threaded_parse(parent) ? &parent->th.child_link_lock : nullptr);
  // Deal trees are not partitioned here: every reference and replacement sit in the same one.
  for (const auto &ref : parent->coll.dealrefs) {
    if (ref->dr_inactive) continue;
    cm_remove_dealref_pending_cmop(parent, ref.get(), child);
    if (ref->dr_child != child) continue;
    ref->dr_child = replacement;
    if (replacement) cm_engine_services_table().relink_dealref(parent, ref.get(), child, replacement);
    else drop_ref_links(parent, *ref, child);
  }
  erase_all(parent->children, child);
  if (replacement) {
    cm_add_mommy_cmop(replacement, parent);
    cm_add_child_cmop(parent, replacement);
  }
  clear_pools_of(parent, child);
  unbind_imports(parent, child);
}

void cm_remove_transfer_parents_links(cmop child, cmop replacement, int32_t unchain_child) {
  if (refuse_replacement(child, child, replacement)) return;
  // Each parent's links go; the list is taken first, since the walk changes it.
  const std::vector<cmop> parents = std::move(child->parents);
  child->parents.clear();
  for (cmop p : parents)
    if (p) cm_remove_transfer_one_parent_links(p, child, replacement);
  if (child->parent) child->parent = cm_thread_get_matriarch_cmop(child);
  if (replacement) take_vector_requests(replacement, child);
  if (unchain_child) unchain(child);
}

void cm_relink_cmo_up_pip(cmop child, cmop parent, const cmo_dealref *given) {
  for (const auto &ref : parent->coll.dealrefs) {
    if (ref->dr_inactive) continue;
    const cmo_dealref &r = given ? *given : *ref;
    if (r.dr_child == child) {
      for (pool *pip : r.dr_pools) {
        if (!pip) break;
        if (pip->pi_cmop != child) continue;
        child->up_pip = pip;
        return;
      }
    }
    if (given) return;
  }
}

void cm_remove_pip_from_dealref_parent_pips(cmop, cmo_dealref *ref, int32_t index) {
  pool **slots = ref->dr_pools;
  if (index < 0 || index >= CMO_DEALREF_MAX_POOLS || !slots[index]) return;
  int32_t i = index;
  for (; i + 1 < CMO_DEALREF_MAX_POOLS && slots[i + 1]; ++i) slots[i] = slots[i + 1];
  slots[i] = nullptr;
}

void cm_remove_cmop_from_dealref(cmop deal, cmo_dealref *ref, cmop child, int32_t free_orphans) {
  cm_remove_dealref_pending_cmop(deal, ref, child);
  if (ref->dr_child == child) ref->dr_child = nullptr;
  unlink_ref_pools(deal, *ref, child);
  for (const auto &other : deal->coll.dealrefs)
    if (other.get() != ref && !other->dr_inactive && other->dr_child == child) return;
  unlink_and_free(deal, child, free_orphans);
}

int32_t cm_unlink_one_child(cmop parent, cmop child, int32_t free_orphans) {
  if (!threads_on(child)) return !cm_remove_find_parent(child, parent) && free_orphans ? 1 : 0;
  const cmo_thlock_hold deal_lock(&child->th.deal_lock);
  if (cm_remove_find_parent(child, parent) || !free_orphans) return 0;
  // No deal holds a child handed out by a threaded look-up here: the threaded child parse that
  // would raise its use count is not part of this engine, so an orphan is taken off the chain.
  const cmo_thlock_hold link_lock(threaded_parse(child) ? &child->thctrl->locks[CMOTH_LOCK_CHILD_LINK]
                                                        : nullptr);
  cm_remove_transfer_parents_links(child, nullptr, 1);
  return 1;
}

void cm_free_dealref_list(cmop deal, int32_t free_orphans) {
  for (const auto &ref : deal->coll.dealrefs) {
    // The pool workers' copies are tops of trees of their own, released with the worker-copy
    // list.
    if (ref->dr_kinds == CMO_DEALREF_KIND_POOLSCF) continue;
    if (cmop child = ref->dr_child) {
      const int32_t free_it = cm_unlink_one_child(deal, child, free_orphans);
      ref->dr_child = nullptr;
      if (free_it) cm_free_pi_cmop(deal, child, 1);
    }
    for (cmop d = cm_thread_get_matriarch_cmop(deal); d; d = d->next_in_tree)
      if (d->own_dealref == ref.get()) d->own_dealref = nullptr;
  }
  deal->coll.dealrefs.clear();
  const std::vector<cmop> children = std::move(deal->children);
  deal->children.clear();
  for (cmop child : children)
    if (child) unlink_and_free(deal, child, free_orphans);
}
