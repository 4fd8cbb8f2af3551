// Formatted and graded error raising.
#include "deal/errors/graded_errors.h"

#include <cstdarg>
#include <cstdio>

#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/threads/thread_access.h"

namespace {

// Formats into the calling thread's message buffer and raises it with `code`.
int vraise(cmop deal, int32_t code, const char *fmt, va_list ap) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  // No argument may point into this message buffer, since vsnprintf is undefined when source and
  // destination overlap; cm_pars_errdie copies its texts to strings before formatting here.
  std::vsnprintf(e->msgbuf, CMO_MSGBUF_SIZE, fmt, ap);
  return cm_errdie(deal, code, nullptr, e->msgbuf, "", "");
}

} // namespace

bool cm_errchk_applies(cmop deal, int32_t grade) {
  // At level 2, grades 1 and 2 apply and grade 3 does not.
  return cm_thread_get_cmoerrp(deal)->errchk_level >= grade;
}

int cm_errdief(cmop deal, int32_t code, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int result = vraise(deal, code, fmt, ap);
  va_end(ap);
  return result;
}

int cm_graded_errdief(cmop deal, int32_t grade, const char *fmt, ...) {
  if (!cm_errchk_applies(deal, grade)) return 0;
  // cm_errdie may leave by throwing a cmo_jump, which skips the lines after the raise; the
  // destructor still closes the bracket during unwinding.
  cmo_error_checking_scope bracket(deal);
  va_list ap;
  va_start(ap, fmt);
  const int result = vraise(deal, grade, fmt, ap);
  va_end(ap);
  return result;
}
