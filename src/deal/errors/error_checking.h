// The bracket of graded checks (BEGIN_ERROR_CHECKING ... END_ERROR_CHECKING): while a check
// raises its error, the calling thread's error record counts one more nesting level and its
// environment's checking flag is set, so that the error routine knows a check is reporting.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// What cm_begin_error_checking changed, for cm_end_error_checking to put back.
struct cmo_errchk_saved {
  cmoerrp err;   // the calling thread's error record
  cmoenv *env;   // the calling thread's environment, or NULL when the deal has none
  uint8_t flag;  // the environment's checking flag before
};

// BEGIN_ERROR_CHECKING: raises the current error record's nesting count by 1 and sets the current
// environment's checking flag (the calling worker's when threads are active, else the deal's).
cmo_errchk_saved cm_begin_error_checking(cmop deal);
// END_ERROR_CHECKING: puts the checking flag back and lowers the nesting count by 1. The count
// never goes below 0: an error that lands in an entry point has cleared it already.
void cm_end_error_checking(const cmo_errchk_saved &saved);

// The bracket for the length of a scope, closed also when an error jumps out of it.
class cmo_error_checking_scope {
 public:
  explicit cmo_error_checking_scope(cmop deal) : saved_(cm_begin_error_checking(deal)) {}
  ~cmo_error_checking_scope() { cm_end_error_checking(saved_); }
  cmo_error_checking_scope(const cmo_error_checking_scope &) = delete;
  cmo_error_checking_scope &operator=(const cmo_error_checking_scope &) = delete;

 private:
  cmo_errchk_saved saved_;
};
