// The graded-check bracket: begin and end of BEGIN_ERROR_CHECKING ... END_ERROR_CHECKING.
#include "deal/errors/error_checking.h"

#include "deal/threads/thread_access.h"

cmo_errchk_saved cm_begin_error_checking(cmop deal) {
  cmo_errchk_saved saved{cm_thread_get_cmoerrp(deal), cm_thread_get_cmoenvp(deal), 0};
  ++saved.err->errchk_nesting;
  if (saved.env) {
    // In nested brackets the inner one saves 1 and puts 1 back, so the flag returns to its first
    // value only when the outermost bracket closes.
    saved.flag = saved.env->errchk_flag;
    saved.env->errchk_flag = 1;
  }
  return saved;
}

void cm_end_error_checking(const cmo_errchk_saved &saved) {
  if (saved.env) saved.env->errchk_flag = saved.flag;
  if (saved.err->errchk_nesting > 0) --saved.err->errchk_nesting;
}
