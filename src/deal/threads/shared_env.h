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

// The common shape: `op(shared)` under resource mutex `mutex`, then the refresh of `copy`'s part
// `part` when `refresh_if(result)` holds, then `after(result)` still under the mutex.
template <class Op, class RefreshIf, class After>
auto cm_thread_guarded(cmop deal, cmoenv *copy, int32_t mutex, int32_t part, Op &&op,
                       RefreshIf &&refresh_if, After &&after) {
  cmoenv *shared = deal->envp;
  // Without a control block (a copy made outside any threaded run) there is nothing to lock.
  std::mutex *m = deal->thctrl ? deal->thctrl->resource_mutexes[mutex] : nullptr;
  if (deal->thctrl) cm_thread_mutex_lock(deal, m);
  decltype(op(shared)) result{};
  bool held = m != nullptr;
  cm_with_error_frame(
      deal,
      [&] {
        result = op(shared);
        if (refresh_if(result)) cm_thread_update_cmoth_env_cmoenv(deal, copy, shared, part, 1);
        after(result);
      },
      [&] {
        if (held) m->unlock();
        held = false;
      });
  if (held) cm_thread_mutex_unlock(deal, m);
  return result;
}

template <class Op>
auto cm_thread_guarded(cmop deal, cmoenv *copy, int32_t mutex, int32_t part, Op &&op) {
  return cm_thread_guarded(
      deal, copy, mutex, part, std::forward<Op>(op), [](const auto &) { return true; },
      [](const auto &) {});
}
