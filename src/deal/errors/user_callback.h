// The bracket around every call of a caller-supplied callback (error-message, alternate-file,
// foreign-exchange, parse-control and every later one). While the callback runs, the calling
// thread's error record shows no entry point in progress (so that the public functions the
// callback calls keep their errors to themselves) and one callback more, and the control block's
// global lock is held while the deal's threads run, so that only one thread at a time is in the
// caller's code. Afterwards the record is put back as it was (entry depth, callback depth and
// the nesting of graded checks, which an error of a public call inside the callback clears) and
// an error that the callback raised with ocmo_raise_errdie is raised in the deal.
#pragma once

#include <cstdint>
#include <utility>

#include "deal/record/deal.h"
#include "deal/threads/thread_access.h"
#include "util/error_record.h"

// The bracket for the length of a scope: the global lock is taken first and given back last,
// and the error record is put back on every way out, also when an error jumps through the
// callback. `error_set` is what the callback finds in the record's error state (0 no error, 1
// when it is shown an error that is being reported).
class cm_user_callback_scope {
 public:
  explicit cm_user_callback_scope(cmop deal, int32_t error_set = CMO_ERROR_NONE);
  ~cm_user_callback_scope();
  cm_user_callback_scope(const cm_user_callback_scope &) = delete;
  cm_user_callback_scope &operator=(const cm_user_callback_scope &) = delete;

 private:
  cmoth_global_lock_hold lock_;
  cmoerrp err_;
  int32_t saved_call_depth_;
  int32_t saved_callback_depth_;
  int32_t saved_errchk_nesting_;
};

// After the bracket has closed: raises the error the callback left with ocmo_raise_errdie (error
// state 99) as a fatal error of the deal, then clears the error state. Outside the bracket, so
// that the error routine does not run under the callback's lock.
void cm_after_user_callback(cmop deal);

// Calls `call` (which calls the callback and keeps its result) inside the bracket, then
// cm_after_user_callback.
template <class Call>
void cm_call_user_callback(cmop deal, Call &&call, int32_t error_set = CMO_ERROR_NONE) {
  {
    cm_user_callback_scope scope(deal, error_set);
    std::forward<Call>(call)();
  }
  cm_after_user_callback(deal);
}
