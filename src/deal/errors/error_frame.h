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

// Puts an error record's nesting level and jump target back when it goes out of scope.
struct cm_frame_restore {
  cmoerrp e;
  int32_t call_depth;
  cmo_entry_frame *jmpbuf;
  ~cm_frame_restore() {
    e->call_depth = call_depth;
    e->jmpbuf = jmpbuf;
  }
};

// Runs `body` with a frame of its own as the jump target of the error record `e`: the nesting
// level is raised and `jmpbuf` points at the frame while it runs, and both are put back on every
// way out, an exception that is no jump (out of memory) included, so that the record never
// points at a frame that is gone. Returns 0 when the body ended normally, else the value of the
// jump that landed in the frame; a jump aimed at another frame and any other exception pass on
// (after the restore).
template <class Body> int cm_run_in_frame(cmoerrp e, Body &&body) {
  cmo_entry_frame frame;
  const cm_frame_restore restore{e, e->call_depth, e->jmpbuf};
  e->call_depth = restore.call_depth + 1;
  e->jmpbuf = &frame;
  try {
    std::forward<Body>(body)();
  } catch (const cmo_jump &jump) {
    if (jump.target != &frame) throw;
    return jump.value;
  }
  return 0;
}

// Runs `body` inside an error frame on the calling thread's error record of `deal`. When an
// error raised in it lands here, the nesting level and jump target are put back, `undo` runs and
// the error is passed on (cm_errdie_leave): to the saved jump target when there is one, else
// through the user's error callback to the end of the process. Both are put back on a normal
// return too. Any other exception that leaves the body (out of memory in a standard container,
// which the entry shell reports as an error) is undone the same way and passes on.
template <class Body, class Undo> void cm_with_error_frame(cmop deal, Body &&body, Undo &&undo) {
  int value = 0;
  try {
    value = cm_run_in_frame(cm_thread_get_cmoerrp(deal), std::forward<Body>(body));
  } catch (...) {
    undo();
    throw;
  }
  if (value == 0) return;
  std::forward<Undo>(undo)();
  cm_errdie_leave(deal, value);
}
