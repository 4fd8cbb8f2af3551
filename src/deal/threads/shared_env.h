// Additions to the shared environment on behalf of a thread that reads a copy of it. The
// operation runs again on the shared environment under the resource's mutex of the control block
// (so that what another thread added meanwhile is found, and otherwise added once), the calling
// thread's copy of that one part is refreshed with the mutex still held, and the mutex is freed
// on every way out: an error raised inside puts the error record's nesting back, frees the mutex
// and passes the error on.
#pragma once

#include <cstdint>
#include <utility>

#include "deal/errors/error_frame.h"
#include "deal/record/deal.h"
#include "deal/record/environment.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_control.h"

// True when `env` is a worker's copy of the deal's shared environment.
inline bool cm_thread_is_env_copy(cmop deal, const cmoenv *env) {
  return env && env->reduced && deal->envp && env != deal->envp;
}

// The common shape: `op(shared)` under resource mutex `mutex`, then the refresh of `copy`'s part
// `part` when `refresh_if(result)` holds, then `after(result)` still under the mutex. The mutex
// is held through a resource guard: freed on every way out, an error included, and taken again
// as a no-op by an operation that guards the same resource itself.
template <class Op, class RefreshIf, class After>
auto cm_thread_guarded(cmop deal, cmoenv *copy, int32_t mutex, int32_t part, Op &&op,
                       RefreshIf &&refresh_if, After &&after) {
  cmoenv *shared = deal->envp;
  cmoth_resource_guard lock(deal, mutex);
  auto result = op(shared);
  if (refresh_if(result)) cm_thread_update_cmoth_env_cmoenv(deal, copy, shared, part, 1);
  after(result);
  return result;
}

template <class Op>
auto cm_thread_guarded(cmop deal, cmoenv *copy, int32_t mutex, int32_t part, Op &&op) {
  return cm_thread_guarded(
      deal, copy, mutex, part, std::forward<Op>(op), [](const auto &) { return true; },
      [](const auto &) {});
}
