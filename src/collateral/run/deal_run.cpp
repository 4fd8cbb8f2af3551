// The collateral run of a deal (see collateral/run/deal_run.h).
//
// The pools run on the caller's thread, in list order, pools backed by child deals after the
// others, or on the deal's pool workers (collateral/run/pool_workers.h), which post them in the
// same order. Child-deal runs and overridden collateral need services that are not built yet and
// raise "... is not supported yet".
#include "collateral/run/deal_run.h"

#include <algorithm>

#include "collateral/groups/group_skip_flags.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/studentloans/aggregate_payments.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/run/pool_handover.h"
#include "collateral/run/pool_workers.h"
#include "collateral/run/run_setup.h"
#include "collateral/run/traded_pools.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/loanval_store.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

bool uses_bv_collateral(cmop deal) {
  const OCMO *h = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return h && h->ocmo_bv_coll_mode != 0;
}

// An error a worker recorded is raised on this thread.
void raise_worker_error(cmop deal) {
  if (!deal->thctrl || !deal->thctrl->error_raised) return;
  cm_errdie_leave(deal, cm_thread_get_cmoth_ctrl_errmsg(deal, 0));
}

// The groups, the collateral define-variables and the loans' values of every period start empty.
void reset(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (group *gp = deal->v_groups[g]) cm_cleanup_grp(deal, gp, deal->vect_len + 1);
  cm_init_definevar(deal);
  cm_free_loanval_list(deal, -1);
}

// One pool into its groups; the pool maximum rises with a non-pseudo pool's periods.
void run_pool(cmop deal, cmo_pool_speed_fcn fcn, pool *pip, mb *block, int32_t aggregate,
              int32_t &count, int32_t &pool_max) {
  const int32_t n = cmo_collat_cf_1pool(deal, fcn, ++count, pip, block, aggregate, pool_max);
  if (n > pool_max && !cm_is_pseudo_pool(pip)) pool_max = n;
}

// On the caller's thread: the pools in list order, those backed by child deals after
// the others; or on the deal's pool workers. An error stops the run and tells the other threads
// of the deal.
int32_t run_pools(cmop deal, cmo_pool_speed_fcn fcn, int32_t aggregate) {
  if (cm_thread_pool_workers_used(deal, aggregate))
    return cm_thread_run_all_poolscf(deal, fcn, 0, 0, 0, 0);
  mb *block = cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
  int32_t count = 0, pool_max = 0;
  try {
    for (int32_t pass = 0; pass < 2; ++pass)
      for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
        if ((pip->pi_cmop != nullptr) == (pass == 1))
          run_pool(deal, fcn, pip, block, aggregate, count, pool_max);
  } catch (...) {
    if (deal->thctrl) cm_thread_raise_errdie(deal);
    throw;
  }
  return pool_max;
}

// The run's last period reaches the pools and the next paying period after it.
void extend_last_period(cmop deal, int32_t pool_max) {
  cmo_collat_run &run = cm_collat_run(deal);
  if (run.horizon_limited) return;
  if (pool_max > run.last_collper) cm_adjust_lastper_remterms(deal, pool_max - run.last_collper);
  if (deal->max_payrule_freq != 1 || deal->clock.has_nonmonthly_blocks) {
    const int32_t e = cm_calc_nonmonthly_remterm_ext(deal, run.run_lastper, 0);
    if (e > 0) cm_adjust_lastper_remterms(deal, e);
  }
}

// The deal's last collateral period after the run.
int32_t last_collateral_period(cmop deal) {
  cmo_collat_run &run = cm_collat_run(deal);
  run.last_collper = run.max_remterm_per;
  if (run.bv_per_pool)
    run.last_collper = std::max(run.last_collper, run.max_lifeterm_per);
  else if (uses_bv_collateral(deal) || deal->bv.bv_second_count)
    run.last_collper = run.max_lifeterm_per;
  return run.last_collper;
}

} // namespace

int32_t cmo_collat_cf(cmop deal, cmo_pool_speed_fcn pool_speed_fcn, int32_t aggregate) {
  cmo_collat_run &run = cm_collat_run(deal);
  run.pool_run_in_progress = 0;
  run.pool_speed_fcn = reinterpret_cast<void (*)()>(pool_speed_fcn);
  if (!deal->th.worker_parent) cm_drop_traded_pools(deal);
  if (deal->pmt2pmt_mode) aggregate = 0;
  if (run.override_nper >= 1) {
    cm_provide_collat_cashflows(deal, 0);
    cm_refresh_group_tree(deal, 1, run.last_collper + 1, nullptr, nullptr, nullptr);
    cm_set_group_skip_calc_cfs(deal, 0);
    return run.last_collper;
  }
  // A pool worker's copy runs the pools it takes from its deal's queue.
  if (deal->th.worker_parent) return cm_thread_run_poolscf(deal, pool_speed_fcn, 0);
  reset(deal);
  raise_worker_error(deal);
  int32_t pool_max = run_pools(deal, pool_speed_fcn, aggregate);
  raise_worker_error(deal);
  if (aggregate) {
    if (deal->has_student_loans) pool_max = std::max(pool_max, cm_pay_agg_stl_cfs(deal, 0));
    cm_refresh_group_tree(deal, 1, pool_max + 1, nullptr, nullptr, nullptr);
  }
  extend_last_period(deal, pool_max);
  const int32_t last = last_collateral_period(deal);
  if (aggregate) cm_provide_collat_cashflows(deal, 0);
  return last;
}

void cm_adjust_lastper_remterms(cmop deal, int32_t k) {
  cmo_collat_run &run = cm_collat_run(deal);
  run.max_remterm_per += k;
  run.max_lifeterm_per += k;
  if (run.horizon_limited) return;
  run.run_lastper += k;
  if (run.period_cap > 0 && run.lastper_cap > 0 && run.run_lastper > run.lastper_cap)
    run.run_lastper = run.lastper_cap;
}
