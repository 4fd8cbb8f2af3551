// Runs of a child deal for its parents (see child_runs.h).
#include "collateral/run/child_runs.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "clock/child_clock.h"
#include "collateral/run/deal_curbal.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

constexpr uint8_t kRunAssetsToEnd = 2; // run-past-end flag: the asset cash flows may run on
constexpr double kNoFace = 1e-21;      // the face of a pool that holds nothing of the child

// The pool record a time-series run hands to the standard child cash flows: the child deal and
// its handle under the child's name and the caller's tranche name, holding nothing.
pool *pseudo_pool(cmop parent, cmop child, const char *name) {
  pool *pip = cm_new_pip(parent);
  if (!pip) return nullptr;
  std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "%s", child->deal_name.c_str());
  std::snprintf(pip->pi_pooltype, sizeof pip->pi_pooltype, "%s", name);
  if (std::strlen(name) >= sizeof pip->pi_pooltype) pip->pi_pooltype_long = cmo_copy_text(parent, name);
  pip->pi_cmop = child;
  pip->pi_ocmop_child = child->ocmop;
  pip->pi_owner = parent;
  pip->pi_origbal = kNoFace;
  pip->pi_curbal = kNoFace;
  pip->pi_pct = 100.0;
  pip->pi_int_pct = 100.0;
  return pip;
}

// A worker of a threaded cash-flow run runs the child on a worker of its own.
bool on_cashflow_worker(cmop deal) {
  return deal->thctrl && deal->thctrl->mode == CMOTH_MODE_CASHFLOW && cm_thread_bound_slot(deal);
}

// The interface's standard child cash flows, installed once when the library starts.
std::atomic<cmo_override_asset_fcn> g_standard_child_cf{nullptr};

} // namespace

void cm_set_standard_override_child_cf(cmo_override_asset_fcn fcn) { g_standard_child_cf = fcn; }

cm_internal_child_run::cm_internal_child_run(cmop child)
    : child_(child), saved_(cm_collat_run(child).internal_child_run),
      saved_store_(child->store.in_child_run) {
  cm_collat_run(child).internal_child_run = 1;
  child->store.in_child_run = 1;
}

cm_internal_child_run::~cm_internal_child_run() {
  cm_collat_run(child_).internal_child_run = saved_;
  child_->store.in_child_run = saved_store_;
}

void cm_setup_for_run_child_deal_cf(cmop child) {
  cmo_collat_run &run = cm_collat_run(child);
  cmop top = cm_thread_get_matriarch_cmop(child);
  run.child_run_prepared = 1;
  run.run_past_end = 0;
  // The deals of a tree run their pools in their top deal's blocks, which the top deal made
  // after the child's record took its copy of the top deal's lasting part (and which only the
  // top deal frees).
  child->pool_mbp = top->pool_mbp;
  child->util_mbp = top->util_mbp;
  if (run.align_periods) child->clock.endper = top->clock.endper + cm_diff_curper(top, child);
  cm_propagate_index_down(top, child);
  if (!run.cmo_pmt_prepay_fcn && !run.pmt_to_pmt_switch2) {
    run.cmo_cf_run_per = CMO_CHILD_CF_ALL_RUN;
    return;
  }
  if (run.ts_child_run_in_progress) run.cmo_cf_run_per = CMO_CHILD_CF_ALL_RUN;
  if (run.asset_run_till_end && child->ocmop && child->ocmop->ocmo_run_asset_cf_till_end)
    run.run_past_end |= kRunAssetsToEnd;
}

int32_t cmoi_standard_override_child_cf(cmop deal, pool *pip, int32_t run) {
  const cmo_override_asset_fcn standard = g_standard_child_cf.load();
  if (!standard) {
    cm_not_supported(deal, "Standard child cash flows ocmo_standard_override_child_cf_fcn of pool",
                     pip->pi_pnum);
    return 0;
  }
  // The standard function reads the run flag through its user pointer.
  int32_t flag = run;
  cm_call_override_asset_cf_fcn(deal, pip, standard, &flag, 1);
  return 0;
}

void cm_run_timeseries_child_cf(cmop parent, cmop child, const char *name) {
  if (on_cashflow_worker(parent)) {
    cm_not_supported(parent, "Time-series run of child deal on a worker thread",
                     "cm_thread_run_timeseries_child_cf");
    return;
  }
  pool *pip = pseudo_pool(parent, child, name);
  if (!pip) return;
  // The record goes with the call, also when the child's run raises an error.
  struct release {
    cmop deal;
    pool *&pip;
    ~release() { cm_free_pip(deal, pip); }
  } owned{parent, pip};
  cmo_collat_run &run = cm_collat_run(child);
  run.ts_child_run_in_progress = 1;
  cm_zero_deal_vcurbal(child);
  cm_setup_for_run_child_deal_cf(child);
  {
    cm_internal_child_run mark(child);
    cmoi_standard_override_child_cf(parent, pip, 1);
  }
  run.ts_child_run_done = 1;
  run.ts_child_run_in_progress = 0;
}
