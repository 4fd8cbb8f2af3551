// The later periods of a traded pool (see trade_projection.h).
#include "payment/trading/trade_projection.h"

#include <algorithm>

#include "collateral/groups/pool_post_record.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/run/one_pool_run.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "payment/trading/trading_state.h"

double cmo_trade_projection::balance(int32_t p) const {
  if (!block || !block->mb_vbalance || p < 0 || p > n) return 0.0;
  return block->mb_vbalance[p] * scale;
}

double cmo_trade_projection::performing(int32_t p) const {
  if (!block || !block->mb_vperforming_bal || p < 0 || p > n) return balance(p);
  return block->mb_vperforming_bal[p] * scale;
}

int32_t cm_trade_pool_position(cmop deal, const pool *pip) {
  int32_t i = 0;
  for (const pool *q = deal->run.pools; q; q = q->pi_next) {
    ++i;
    if (q == pip) return i;
  }
  return 0;
}

cmo_trade_projection cm_trade_project(cmop deal, pool *pip) {
  cmo_trade_projection proj;
  if (deal->run.pool_to_coll_shift) {
    cm_not_supported(deal, "Shifted pool periods of a traded pool", "cm_trade_project");
    return proj;
  }
  const int32_t term = pip->pi_remterm > 0 ? pip->pi_remterm : 0;
  if (!cm_post_recordable(deal, pip, std::min(term, deal->vect_len))) {
    cm_not_supported(deal, "Posting of a traded pool's later periods of pool", pip->pi_pnum);
    return proj;
  }
  const cmo_collat_run &run = cm_collat_run(deal);
  // The host takes each pool's cash flows once, as the run hands them over.
  if (run.ovrd.ipool_cf_fcn) {
    cm_not_supported(deal, "Host pool cash flows of a traded pool", "cm_provide_pool_cashflows");
    return proj;
  }
  proj.scale = cm_trading_pool_scale(deal, pip);
  proj.block = cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
  // The run's own posting is recorded and dropped: the groups hold it already, or (for a
  // bought pool) take only the periods after the purchase.
  cmo_post_record dropped;
  cmo_post_recording recording(&dropped);
  const auto speed_fcn = reinterpret_cast<cmo_pool_speed_fcn>(run.pool_speed_fcn);
  const int32_t n = cmo_collat_cf_1pool(deal, speed_fcn, cm_trade_pool_position(deal, pip), pip,
                                        proj.block, 1, run.last_collper);
  if (n < 0) {
    // The caller's progress function asked to stop while the pool was projected again.
    cm_not_supported(deal, "Stopping a run in a trade", "cm_trade_project");
    proj.block = nullptr;
    return proj;
  }
  proj.n = n;
  return proj;
}

void cm_trade_post_later_periods(cmop deal, pool *pip, const cmo_trade_projection &proj, double k) {
  group *own = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!own || !proj.block || k == 0.0) return;
  const int32_t from = deal->clock.collatper + 1;
  const int32_t last = std::min(proj.n, deal->vect_len);
  for (int32_t p = std::max(from, 1); p <= last; ++p) {
    cmo_post_record record;
    {
      cmo_post_recording recording(&record);
      cm_pool_to_coll_1per(deal, p, pip, proj.block, proj.block, own, 1, 0, 0);
    }
    record.apply_scaled(k * proj.scale);
    cm_refresh_group_tree(deal, 0, p, nullptr, nullptr, nullptr);
  }
  own->gp_last_cf_per = std::max(own->gp_last_cf_per, last);
}
