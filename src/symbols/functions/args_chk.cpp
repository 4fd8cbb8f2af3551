// The argument-count check of the deal functions.
#include "symbols/functions/args_chk.h"

#include "deal/errors/graded_errors.h"
#include "symbols/functions/deal_callbacks.h"

// Checks an argument count against the lower bound, then the upper, and stops at the first
// failure; both formats take name, bound and count in that order.
const char CMO_MSG_TOO_FEW_ARGS[] = "%s() expects at least %d args, but only %d passed";
const char CMO_MSG_TOO_MANY_ARGS[] = "%s() expects at most %d args, but %d passed";

int cmsym_args_chk(cmop deal, int32_t count, int32_t minimum, int32_t maximum, int32_t fcnno) {
  const cmo_deal_names &n = cm_deal_names(deal);
  // A number outside the name list gives an empty name, so the count is still checked.
  const char *name = fcnno >= 0 && fcnno < n.n_fcn_names ? n.fcn_names[fcnno] : "";
  if (minimum >= 0 && count < minimum) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TOO_FEW_ARGS, name, minimum, count);
    return 0;
  }
  // With bounds 1 and 2, a count of 3 fails here; a maximum of -1 skips this test.
  if (maximum >= 0 && count > maximum) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TOO_MANY_ARGS, name, maximum, count);
    return 0;
  }
  return 1;
}
