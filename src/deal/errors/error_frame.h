// The error frame of internal code that owns temporary state while it calls code that may raise
// an error: it marks itself as the calling thread's current entry point, and when an error lands
// in it, it puts the error record back, undoes its own state and passes the error on.
#pragma once

#include <utility>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "util/error_record.h"

// Runs `body` with a frame of its own as the jump target of the error record `e`: the nesting
// level is raised and `jmpbuf` points at the frame while it runs, and both are put back on every
// way out. Returns 0 when the body ended normally, else the value of the jump that landed in the
// frame; a jump aimed at another frame passes on (after the restore).
template <class Body> int cm_run_in_frame(cmoerrp e, Body &&body) {
  cmo_entry_frame frame;
  const int32_t saved_call_depth = e->call_depth;
  cmo_entry_frame *const saved_jmpbuf = e->jmpbuf;
  e->call_depth = saved_call_depth + 1;
  e->jmpbuf = &frame;
  int value = 0;
  try {
    std::forward<Body>(body)();
  } catch (const cmo_jump &jump) {
    e->jmpbuf = saved_jmpbuf;
    e->call_depth = saved_call_depth;
    if (jump.target != &frame) throw;
    value = jump.value;
  }
  e->jmpbuf = saved_jmpbuf;
  e->call_depth = saved_call_depth;
  return value;
}

// Runs `body` inside an error frame on the calling thread's error record of `deal`. When an
// error raised in it lands here, the nesting level and jump target are put back, `undo` runs and
// the error is passed on (cm_errdie_leave): to the saved jump target when there is one, else
// through the user's error callback to the end of the process. Both are put back on a normal
// return too.
template <class Body, class Undo> void cm_with_error_frame(cmop deal, Body &&body, Undo &&undo) {
  const int value = cm_run_in_frame(cm_thread_get_cmoerrp(deal), std::forward<Body>(body));
  if (value == 0) return;
  std::forward<Undo>(undo)();
  cm_errdie_leave(deal, value);
}
