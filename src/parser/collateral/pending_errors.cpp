// Collateral errors kept as the deal's pending message.
#include "parser/collateral/pending_errors.h"

#include <cstdarg>
#include <cstdio>

#include "deal/errors/graded_errors.h"

namespace {

// A deal name of 200 characters, a loan name and the numbers of a message fit.
constexpr size_t kPendingMsgChars = 1024;

} // namespace

int cm_collat_error_or_pending(cmop deal, int32_t grade, const char *fmt, ...) {
  if (grade != CMO_ERRCHK_FATAL && !cm_errchk_applies(deal, grade)) return 0;
  char text[kPendingMsgChars];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  if (deal->coll.collect_errors) {
    if (deal->coll.pending_msg.empty()) deal->coll.pending_msg = text;
    return 0;
  }
  if (grade == CMO_ERRCHK_FATAL) return cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", text);
  return cm_graded_errdief(deal, grade, "%s", text);
}
