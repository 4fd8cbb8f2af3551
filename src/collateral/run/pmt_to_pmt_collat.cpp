// One collateral period of all pools of a deal in payment-by-payment mode (see
// collateral/run/pmt_to_pmt_collat.h).
//
// The pools run on the caller's thread in list order. Pool workers are left to a later service
// and raise "... is not supported yet"; child deals and aggregation unions are refused when the
// mode is set up. The period ends by handing the whole collateral to the host's collateral hook.
#include "collateral/run/pmt_to_pmt_collat.h"

#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_drivers.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/run/pmt_to_pmt_one_pool.h"
#include "collateral/run/pool_handover.h"
#include "collateral/run/traded_pools.h"
#include "collateral/studentloans/aggregate_payments.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/loanval_store.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

// An error a worker recorded is raised on this thread.
void raise_worker_error(cmop deal) {
  if (!deal->thctrl || !deal->thctrl->error_raised) return;
  cm_errdie_leave(deal, cm_thread_get_cmoth_ctrl_errmsg(deal, 0));
}

bool driver_supported(cmop deal, int32_t p) {
  if (deal->th.worker_parent || cm_thread_threads_active(deal))
    return cm_not_supported(deal, "Pool workers of a payment-by-payment period",
                            "cm_thread_run_all_poolscf") != 0;
  return true;
}

// The calendar month handed to the prepayment function moves on by one each collateral period
// from the month of the collateral base date.
void next_month(cmop deal, int32_t p) {
  if (p <= 1) deal->pmt2pmt_cal_month = cm_collat_run(deal).base_month;
  deal->pmt2pmt_cal_month = deal->pmt2pmt_cal_month % 12 + 1;
}

// Period 1 starts the groups afresh over periods 0 to 2; a later period clears its own cells
// and the next period's, which a pool period may reach.
void clear_groups(cmop deal, int32_t p) {
  for (int32_t n = 0; deal->v_groups && n <= deal->top_groupno; ++n) {
    group *g = deal->v_groups[n];
    if (!g) continue;
    if (p <= 1) {
      cm_cleanup_grp(deal, g, 2);
    } else {
      cm_cleanup_grp_1per(deal, g, p, 1);
      cm_cleanup_grp_1per(deal, g, p + 1, 1);
    }
  }
  if (!cm_has_collat_definevars(deal)) return;
  if (p == 1)
    cm_init_definevar(deal);
  else
    cm_init_collat_definevars_1per(deal, p);
}

// The pools of the period in list order; false when one of them failed (its error came back),
// after which no later pool runs.
bool run_pools(cmop deal, int32_t p) {
  int32_t k = 0;
  try {
    for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
      if (!cm_pmt_to_pmt_collat_cf_1pool(deal, pip, ++k, p)) return false;
    return true;
  } catch (...) {
    if (deal->thctrl) cm_thread_raise_errdie(deal);
    throw;
  }
}

// The group-level student-loan amounts at period 1, the ground groups' paid-down periods after
// the period, then the group tree's totals; the host's collateral hook sees the period once
// those totals stand (an error it raised is raised in the deal).
void finish(cmop deal, int32_t p) {
  if (p == 1 && deal->has_student_loans) cm_pay_agg_stl_cfs(deal, 0);
  for (int32_t n = 0; deal->v_groups && n <= deal->top_groupno; ++n)
    if (group *g = deal->v_groups[n]; g && g->gp_skip)
      cm_update_group_paid_down_collatper_for_tranches(deal, g, p, 1);
  cm_refresh_group_tree(deal, p == 1 ? 1 : 0, p, nullptr, nullptr, nullptr);
  cm_provide_collat_cashflows(deal, p);
}

} // namespace

void cm_pmt_to_pmt_collat_cf(cmop deal) {
  const int32_t p = deal->clock.collatper;
  cm_collat_run(deal).pool_run_in_progress = 0;
  if (!driver_supported(deal, p)) return;
  // The run starts from the deal's own pools: those the rules bought in an earlier run leave.
  if (p <= 1) cm_drop_traded_pools(deal);
  // The loans' values of the period are made afresh by its pools.
  cm_free_loanval_list(deal, p);
  next_month(deal, p);
  clear_groups(deal, p);
  raise_worker_error(deal);
  // A pool that failed leaves the period's collateral incomplete: no totals are made of it.
  if (!run_pools(deal, p)) return;
  raise_worker_error(deal);
  finish(deal, p);
}
