// Values of a pool line owned elsewhere.
#include "parser/collateral/pool_line_values.h"

#include "deal/errors/graded_errors.h"

const char CMO_MSG_BAD_SETTLTYPE[] = "CM_POOL_DELAY_DAYS: bad cmo_settltype %d";

int32_t cm_pool_delay_days(cmop deal, const pool *pip) {
  const int32_t type = deal->coll.settltype;
  if (type != 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_SETTLTYPE, type);
    return 0;
  }
  return pip->pi_delay_days;
}

void cm_calc_static_loanvals(cmop, pool *) {}

int cm_convert_mega_to_reremic(cmop, pool *, int32_t, int32_t, int32_t, int32_t) { return 0; }
