// The range-checked store of a pool line's reinvestment days (see
// parser/collateral/reinv_days.h).
#include "parser/collateral/reinv_days.h"

#include <limits>

#include "deal/errors/graded_errors.h"

// Narrows the days to a signed byte only after a range check: 127 is stored, 128 raises the fatal
// error.
const char CMO_MSG_REINV_DAYS_RANGE[] = "For deal %.200s loan %s REINV_DAYS %d is outside -128 to 127";

void cm_set_pi_reinv_days(cmop deal, pool *pip, int32_t days) {
  if (days < std::numeric_limits<int8_t>::min() || days > std::numeric_limits<int8_t>::max()) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_REINV_DAYS_RANGE, deal->deal_name.c_str(),
               pip->pi_pnum, days);
    // Reached when the error call returns; going on would let the cast wrap 128 to -128.
    return;
  }
  pip->pi_reinv_days = static_cast<int8_t>(days);
}
