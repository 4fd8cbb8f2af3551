// The front-end state records of the deals, by deal record.
#include "parser/front_state.h"

#include <map>
#include <mutex>

namespace {

std::mutex &states_lock() {
  static std::mutex lock;
  return lock;
}
std::map<const cmo *, cmo_front_state> &states() {
  static std::map<const cmo *, cmo_front_state> all;
  return all;
}

} // namespace

// A map node never moves, so the reference stays valid while other deals add theirs.
cmo_front_state &cm_front_state(cmop deal) {
  std::lock_guard<std::mutex> hold(states_lock());
  return states()[deal];
}

void cm_front_state_forget(cmop deal) {
  std::lock_guard<std::mutex> hold(states_lock());
  states().erase(deal);
}

void cm_front_sticky_level(cmop deal, int32_t flags) {
  cmo_front_state &s = cm_front_state(deal);
  if (flags & CMO_STICKY_OPEN) ++s.sticky_depth;
  if (flags & CMO_STICKY_RECOMPUTE) ++s.sticky_recompute_marks;
  if ((flags & CMO_STICKY_CLOSE) && s.sticky_depth > 0) --s.sticky_depth;
}
