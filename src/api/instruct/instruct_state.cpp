/*
 * Keeps the progress of each deal's writer in one process-wide map. A writer fetches its entry,
 * records its kind and chain there and moves the cursor; the release takes the entry out and frees
 * the chain by its kind. The mutex guards the map only, not the fields of an entry.
 */
#include "api/instruct/instruct_state.h"

#include <map>
#include <memory>
#include <mutex>

namespace {

// Deals parsed on several threads at once each have their own entry.
std::mutex g_lock;
std::map<const cmo *, std::unique_ptr<cm_instruct_state>> g_states;

} // namespace

cm_instruct_state &cm_instruct_state_of(cmop deal) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto &slot = g_states[deal];
  if (!slot) slot = std::make_unique<cm_instruct_state>();
  return *slot;
}

cm_instruct_state *cm_instruct_find_state(const cmo *deal) {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_states.find(deal);
  return it == g_states.end() ? nullptr : it->second.get();
}

namespace {

void release_pending(cm_instruct_state &s) {
  // The pointer carries no type, so the kind must be set to match the chain stored with it.
  void *chain = s.instruct_pending;
  switch (s.instruct_kind) {
  case INSTRUCT_BODY: cm_free_ibdp(static_cast<INSTRUCT_BODY_INFO *>(chain)); break;
  case INSTRUCT_TRANCHES: cm_free_itrp(static_cast<INSTRUCT_TRBLK_INFO *>(chain)); break;
  case INSTRUCT_TRANCHE_UPDATES: cm_free_itrup(static_cast<INSTRUCT_TRBLKU_INFO *>(chain)); break;
  case INSTRUCT_SCHEDULES: cm_free_isap(static_cast<INSTRUCT_SCHED_INFO *>(chain)); break;
  case INSTRUCT_POOLS: cm_free_ipip(static_cast<INSTRUCT_POOL_INFO *>(chain)); break;
  default: break;
  }
  s.instruct_pending = nullptr;
  s.instruct_cursor = nullptr;
  s.instruct_kind = INSTRUCT_NONE;
}

} // namespace

void cm_instruct_release_state(const cmo *deal) {
  std::unique_ptr<cm_instruct_state> state;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    auto it = g_states.find(deal);
    if (it == g_states.end()) return;
    // Once the entry is out of the map, a second release finds nothing and cannot free the chain
    // again; the freeing itself runs after the lock is dropped.
    state = std::move(it->second);
    g_states.erase(it);
  }
  release_pending(*state);
}
