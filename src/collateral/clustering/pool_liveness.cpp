// Whether a pool counts at the run start (see collateral/clustering/pool_liveness.h).
#include "collateral/clustering/pool_liveness.h"

#include <cmath>

#include "deal/items/pool_record.h"

namespace {

constexpr int8_t kCategoryAlwaysLive = 10;
constexpr int32_t kCashFlowTypeAt = 32;
constexpr double kAtRateUnset = -1e-10;

bool still_draws(const pool *pip) {
  const loanattr *la = pip->pi_loanattrp;
  // The draw term must exceed the age strictly: a term of 120 at a pi_wala of 120 no longer draws.
  if (!la || la->la_draw_term <= pip->pi_wala) return false;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->cmpiserv_pirmlp) return false;
  return la->la_max_draw > 0.0 || (s && s->cmpiserv_expr_draw);
}

} // namespace

bool cm_pool_zero_balance(const pool *pip) { return std::fabs(cm_pool_balance(pip)) < 0.0005; }

bool cm_pool_is_live(const pool *pip) {
  // A balance in either direction settles the answer here, since the zero test takes the absolute
  // value; the exceptions below matter only for zero-balance pools.
  if (!cm_pool_zero_balance(pip)) return true;
  return still_draws(pip) || pip->pi_category == kCategoryAlwaysLive ||
         (pip->pi_cftype == kCashFlowTypeAt && pip->pi_cftype32_val != kAtRateUnset);
}
