// The later periods of a traded pool (see trade_projection.h).
#include "payment/trading/trade_projection.h"

#include <algorithm>

#include "collateral/groups/pool_post_record.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/run/one_pool_run.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pool_handover.h"
#include "collateral/run/transact_handover.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "payment/trading/trading_state.h"
#include "util/restore_on_exit.h"

double cmo_trade_projection::balance(int32_t p) const {
  if (!block || !block->mb_vbalance || p < 0 || p > n) return 0.0;
  return block->mb_vbalance[p] * scale;
}

double cmo_trade_projection::performing(int32_t p) const {
  if (!block || !block->mb_vperforming_bal || p < 0 || p > n) return balance(p);
  return block->mb_vperforming_bal[p] * scale;
}

namespace {

constexpr int32_t kUnsetTerm = -999;

// The pool's ages and remaining terms moved on by `months` for the scope's life, as a restart
// of the pool that many months after the latest update sees them.
class restart_terms {
public:
  restart_terms(pool *pip, int32_t months)
      : pip_(pip), saved_{pip->pi_wala, pip->pi_bv_wala, pip->pi_remterm, pip->pi_bv_remterm} {
    age(pip->pi_wala, months);
    age(pip->pi_bv_wala, months);
    age(pip->pi_remterm, -months);
    age(pip->pi_bv_remterm, -months);
  }
  ~restart_terms() {
    pip_->pi_wala = saved_[0];
    pip_->pi_bv_wala = saved_[1];
    pip_->pi_remterm = saved_[2];
    pip_->pi_bv_remterm = saved_[3];
  }
  restart_terms(const restart_terms &) = delete;
  restart_terms &operator=(const restart_terms &) = delete;

private:
  static void age(int32_t &v, int32_t by) {
    if (v != kUnsetTerm) v += by;
  }
  pool *pip_;
  int32_t saved_[4];
};

// A restarted projection runs the pool's terms of the restart period on from its first period:
// it serves monthly fixed-rate pools, whose ages move by one month a period. An adjustable rate
// would read its index path from the projection's first period rather than the restart's.
bool restart_supported(const mb *block, const pool *pip) {
  return !pip->pi_armp && block->hd.mb_pay_freq == 12;
}

void shift_vector(double *v, int32_t size, int32_t by) {
  if (!v) return;
  for (int32_t i = size; i >= by; --i) v[i] = v[i - by];
  for (int32_t i = 0; i < by && i <= size; ++i) v[i] = 0.0;
}

// Moves every per-period vector of the block `by` periods on: period 0 of the projection
// becomes period `by`, the periods before it hold nothing. The history entries stay. The row
// table names the loss-set vectors too, so they move with it once.
void shift_block(mb *block, int32_t by) {
  const int32_t size = block->hd.mb_vectsize;
  for (const mb_vect_row &row : cmo_mb_vects) shift_vector(block->*row.field, size, by);
  for (double *v : block->mb_vaddl) shift_vector(v, size, by);
  for (double *v : {block->mb_vpoolrate, block->mb_vmargin, block->mb_vdeferbal,
                    block->mb_vintshortfall, block->mb_vpipe_recov, block->mb_vintcarry,
                    block->mb_vforb_pend, block->mb_vforb_recov1, block->mb_voptinterest2,
                    block->mb_vratefrac_bal, block->mb_vratefrac_def, block->mb_vratefrac_prin,
                    block->mb_vratefrac_int, block->mb_vaccrual_days, block->mb_vbalance2,
                    block->mb_vpending_recov, block->mb_vaccum_deferint,
                    block->mb_vadvanced_princ, block->mb_vunadvanced_intloss, block->mb_vforb_amt,
                    block->mb_vforb_recov, block->mb_vforb_accum})
    shift_vector(v, size, by);
}

// The pool's projection as the collateral run makes it, into `block`; its last period. The run
// reported the pool to the caller's progress function and handed its cash flows to the host
// already: the projection is silent, and what the host takes of a trade is handed over apart.
int32_t project_once(cmop deal, pool *pip, mb *block) {
  cmo_collat_run &run = cm_collat_run(deal);
  const cm_restore_on_exit<cmo_pool_cf_consumer_fcn> quiet(run.ovrd.ipool_cf_fcn, nullptr);
  const auto speed_fcn = reinterpret_cast<cmo_pool_speed_fcn>(run.pool_speed_fcn);
  return cmo_collat_cf_1pool(deal, speed_fcn, cm_pool_list_position(deal, pip), pip, block,
                             CMO_POOL_RUN_SILENT, run.last_collper);
}

// A period offset of the block's scenario vectors moved on by `by` periods.
int16_t moved(int16_t offset, int32_t by) { return static_cast<int16_t>(offset + by); }

// A shifted deal's restarted pool: its pool periods, moved on in its own block, fall on the pay
// dates of the periods they now stand for, so they are moved onto collateral periods again, into
// the shifted block, in the run's order (each period, then the last once more). Returns the last
// collateral period.
int32_t reshift(cmop deal, pool *pip, mb *own, mb *shifted, int32_t last_pool) {
  for (int32_t p = 1; p <= last_pool; ++p)
    cm_shift_poolmb_cf(deal, pip, own, shifted, p, 0, 0, nullptr, 0);
  cm_shift_poolmb_cf(deal, pip, own, shifted, last_pool, 1, 0, nullptr, 0);
  return std::max(cm_pool_per_to_coll_per(deal, pip, last_pool, nullptr, 0), 1);
}

// The projection of a pool restarted at collateral period `restart`: the pool runs from its
// terms of that period (aged one month a period), and its periods are moved on to start there.
// Its period k is collateral period restart + k, so the scenario's vectors are read `restart`
// periods on while it runs: the calculator's scenario period shift and the assumption-vector
// offset of the loan models and prepayment scripts move together. `shifted` is the block on
// collateral periods of a shifted deal (null without shifting).
int32_t project_restarted(cmop deal, pool *pip, mb *block, mb *shifted, int32_t restart) {
  int32_t n = 0;
  {
    restart_terms terms(pip, restart);
    const cm_restore_on_exit<int16_t> scenario(block->hd.mb_vec_base,
                                               moved(block->hd.mb_vec_base, restart));
    const cm_restore_on_exit<int16_t> assumptions(block->hd.mb_peroffset,
                                                  moved(block->hd.mb_peroffset, restart));
    n = project_once(deal, pip, block);
  }
  if (!restart_supported(block, pip)) {
    cm_not_supported(deal, "Restarting a paid-down adjustable-rate or non-monthly pool",
                     pip->pi_pnum);
    return -1;
  }
  const int32_t size = block->hd.mb_vectsize;
  if (!shifted) {
    shift_block(block, restart);
    return std::min<int32_t>(n + restart, size);
  }
  const int32_t last_pool = std::min<int32_t>(block->hd.mb_last_cf_per + restart, size);
  shift_block(block, restart);
  block->hd.mb_last_cf_per = static_cast<int16_t>(last_pool);
  return std::min<int32_t>(reshift(deal, pip, block, shifted, last_pool), size);
}

} // namespace

cmo_trade_projection cm_trade_project(cmop deal, pool *pip) {
  cmo_trade_projection proj;
  // The whole-run projection would restart a pool whose engine state a payment-by-payment run
  // carries from one period to the next.
  if (cm_pmt_prepay_fcn(deal)) {
    cm_not_supported(deal, "Trading collateral in a payment-by-payment run", "cm_trade_project");
    return proj;
  }
  const int32_t restart = cm_trading_restart_per(deal, pip);
  if (!cm_trade_definevars_supported(deal, pip, restart >= 0)) return proj;
  const int32_t term = pip->pi_remterm > 0 ? pip->pi_remterm : 0;
  if (!cm_post_recordable(deal, pip, std::min(term, deal->vect_len))) {
    cm_not_supported(deal, "Posting of a traded pool's later periods of pool", pip->pi_pnum);
    return proj;
  }
  proj.scale = cm_trading_pool_scale(deal, pip);
  const bool threads = cm_thread_threads_active(deal);
  mb *own_block = threads ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
  // The run's own posting is recorded and dropped: the groups hold it already, or (for a
  // bought pool) take only the periods after the purchase.
  cmo_post_record dropped;
  cmo_post_recording recording(&dropped);
  // The run leaves a shifted pool's collateral periods in the shifted block (and returns the
  // last of them).
  mb *shifted = !deal->run.pool_to_coll_shift ? nullptr
                : threads                    ? cm_thread_get_shifted_pool_mbp(deal)
                                             : cm_get_shifted_pool_mbp(deal);
  // The loan callbacks add the projected pool into the COLLAT define-variables: what they add
  // is the pool's share, and the variables go back to what the run left in them.
  cmo_trade_definevar_scope definevars(deal);
  const int32_t n = restart >= 0 ? project_restarted(deal, pip, own_block, shifted, restart)
                                : project_once(deal, pip, own_block);
  if (n < 0) return proj;
  proj.rate_block = own_block;
  proj.block = shifted ? shifted : own_block;
  proj.n = n;
  proj.collat_shares = definevars.take_shares();
  return proj;
}

namespace {

void post_periods(cmop deal, pool *pip, const cmo_trade_projection &proj, double k, group *own,
                  int32_t last) {
  for (int32_t p = std::max(deal->clock.collatper + 1, 1); p <= last; ++p) {
    cmo_post_record record;
    {
      cmo_post_recording recording(&record);
      cm_pool_to_coll_1per(deal, p, pip, proj.block, proj.rate_block, own, 1, 0, 0);
    }
    record.apply_scaled(k * proj.scale);
    cm_refresh_group_tree(deal, 0, p, nullptr, nullptr, nullptr);
  }
  cm_trade_post_definevars(deal, proj.collat_shares, k * proj.scale);
  own->gp_last_cf_per = std::max(own->gp_last_cf_per, last);
}

int32_t last_posted(cmop deal, const cmo_trade_projection &proj) {
  return std::min(proj.n, deal->vect_len);
}

} // namespace

void cm_trade_post_later_periods(cmop deal, pool *pip, const cmo_trade_projection &proj, double k) {
  group *own = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!own || !proj.block || k == 0.0) return;
  post_periods(deal, pip, proj, k, own, last_posted(deal, proj));
}

namespace {

// The last period of the pool's own block (on pool periods) that the host reads: the
// projection's last collateral period, or with shifted periods the block's own period count.
int32_t last_handed(cmop deal, const cmo_trade_projection &proj) {
  if (proj.block == proj.rate_block) return last_posted(deal, proj);
  return std::min<int32_t>(proj.rate_block->hd.mb_last_cf_per, deal->vect_len);
}

} // namespace

void cm_trade_hand_over(cmop deal, pool *pip, const cmo_trade_projection &proj, double scale,
                        const transact_pool_cf &trx) {
  cmo_collat_run &run = cm_collat_run(deal);
  if (!run.ovrd.ipool_cf_fcn || !proj.rate_block) return;
  // The host reads the pool's own block, on pool periods: from the trade on it shows the pool
  // as traded.
  mb *own = proj.rate_block;
  const int32_t p = cm_transact_period(deal, pip);
  const int32_t last = last_handed(deal, proj);
  cm_scale_override_asset_vectors(deal, own, scale, p, last);
  // Past the projection's last period the block holds what an earlier projection of another
  // pool left there: a pool that ended before the trade stands at nothing.
  if (p > last) cm_cleanup_mb_1per(deal, own, p);
  const int32_t position = cm_pool_list_position(deal, pip);
  cm_provide_transact_pool_cashflows(deal, pip, position, trx);
  run.ovrd.poolcf_stage = 1 + (cm_host_wants_transactions(deal) ? 4 : 0);
  if (p + 1 <= last) cm_provide_pool_cashflows(deal, pip, own, position, p + 1, last, 0);
}

void cm_trade_post_bought_pool(cmop deal, pool *pip, const cmo_trade_projection &proj, double k,
                               double cash) {
  group *own = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!own || !proj.block) return;
  post_periods(deal, pip, proj, k, own, last_posted(deal, proj));
  transact_pool_cf purchase;
  purchase.tpc_principal = -cash;
  cm_trade_hand_over(deal, pip, proj, k * proj.scale, purchase);
}
