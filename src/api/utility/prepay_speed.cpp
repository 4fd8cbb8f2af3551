// The public single prepayment speed that explains a set of pools' factors: the pools start from
// their balances at the starting factor and the speed takes them to their current factors.
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_queries.h"
#include "collateral/calculator/root_solver.h"
#include "collateral/conversion/pool_prep_rates.h"
#include "deal/errors/errdie.h"
#include "deal/items/pools.h"

namespace {

constexpr int32_t kFirstSpeedType = 11; // SMM; the calculator's units are the type less 10
constexpr int32_t kLastSpeedType = 19;  // CPP

double prepay_speed_work(OCMO *h, int32_t n_months, int32_t speed_type, pool *pools) {
  if (n_months <= 0) return MBS_NEWTON_FAIL;
  cmop deal = h->ocmo_cmop;
  double target = 0.0;
  std::vector<pool *> list;
  for (pool *p = pools; p; p = p->pi_next) {
    // A line without an original balance gives its factor as an amount; cash then gives none.
    const bool bare = p->pi_origbal == 0.0 && p->pi_category != CMO_POOL_CAT_CASH;
    target += bare ? p->pi_factor : p->pi_factor * p->pi_origbal;
    p->pi_curbal = p->pi_origbal * p->pi_factor_prev;
    list.push_back(p);
  }
  list.push_back(nullptr);
  if (speed_type < kFirstSpeedType || speed_type > kLastSpeedType) {
    cm_errdie(deal, 0, nullptr, "OCMO_PREPAY_SPEED: speed_type not supported!", "", "");
    return 0.0;
  }
  // The window ends the caller's lag of months before the current period.
  const int32_t endper = -h->ocmo_prepay_speed_lag;
  return cm_calc_pools_prep_rate(deal, list.data(), endper - n_months, endper, target,
                                 speed_type - 10);
}

} // namespace

extern "C" OCMO_API double ocmo_prepay_speed(OCMO *handle, int32_t n_months, int32_t speed_type,
                                             pool *pools) {
  double speed = 0.0;
  const ocmo_entry_spec spec{"OCMO_PREPAY_SPEED", "ocmo_prepay_speed", ocmo_outsrc_rule::refused,
                             -1, "OCMO_PREPAY_SPEED"};
  const int rc = ocmo_entry(
      handle, spec, [&] { speed = prepay_speed_work(handle, n_months, speed_type, pools); },
      [](ocmo_callback_fcn) {});
  return rc == 0 ? speed : 0.0;
}
