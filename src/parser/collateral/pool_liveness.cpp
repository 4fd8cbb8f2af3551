// The live-pool tests.
#include "parser/collateral/pool_liveness.h"

#include <cmath>

#include "deal/items/pool_record.h"

bool cm_pool_in_draw_period(const pool *) { return false; }

bool cm_pool_live_tail(const pool *pip) {
  // The sign is dropped, so -2 is live; exactly 0.0005 is live too, while 0.0004 goes on to the
  // tests below.
  if (std::fabs(cm_pool_balance(pip)) >= CMO_PAIDDOWN_BALANCE) return true;
  if (cm_pool_in_draw_period(pip) || pip->pi_category == CMO_POOL_CAT_EQUITY) return true;
  // The compare is exact: a child line with 0 here stays live, since only the constant itself
  // marks it paid down.
  return pip->pi_cftype == CMO_CFTYPE_CHILD && pip->pi_cftype32_val != CMO_CFTYPE32_PAIDDOWN;
}

bool cm_pool_live_section(const pool *pip) { return pip->pi_factor > 0 || cm_pool_live_tail(pip); }

bool cm_pool_live_final(const pool *pip) {
  if (pip->pi_factor > 0 || cm_pool_live_tail(pip)) return true;
  return pip->pi_cmop || pip->pi_cmop_override || pip->pi_category == CMO_POOL_CAT_SWAP;
}
