// Runs of a child deal for the IMPORT variables of its parent (see import_child_runs.h).
#include "collateral/run/import_child_runs.h"

#include "collateral/run/child_runs.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

const char CMO_MSG_IMPORT_UNRELATED_ASSET[] =
    "For deal %s import from deal %s used within COLLAT environment of unrelated asset %s";

namespace {

// Inside a collateral context only the asset that is the child deal itself may import from it;
// outside one every import is related.
bool related_import(cmop parent, cmop child) {
  const pool *pip = parent->front.cur_pip;
  return !pip || child->deal_name == pip->pi_pnum;
}

// The tranche name a time-series run is made for: the child's one tranche backing the parent
// when exactly one does, "*" for all of them otherwise. NULL when the one counted is not found.
const char *timeseries_name(cmop child) {
  if (child->backing_count != 1) return "*";
  for (trp t = child->items.cmo_trp_list; t; t = t->t_next)
    if (t->backs_parent) return cm_longname(&t->t_name);
  return nullptr;
}

// Runs the child for a related import in the parent's mode. A run that fails and comes back
// (its error taken by a trap) leaves the child's last paid period where it was, so the caller
// finds no value for the period.
void run_child(cmop parent, cmop child, int32_t p) {
  if (cm_runs_children_pmt_to_pmt(parent)) {
    (void)cm_run_pmt_to_pmt_child_cf(child, p);
    return;
  }
  if (const char *name = timeseries_name(child)) (void)cm_run_timeseries_child_cf(parent, child, name);
}

} // namespace

void cm_run_cf_for_import_cmop(cmop parent, cmop child, int32_t p, int32_t locked) {
  if (!locked && cm_on_cashflow_worker(parent)) {
    cm_thread_run_cf_for_import_cmop(parent, child, p);
    return;
  }
  if (!cm_runs_children_pmt_to_pmt(parent) && cm_collat_run(child).cmo_cf_run_per >= p) return;
  if (related_import(parent, child)) {
    run_child(parent, child, p);
    return;
  }
  // Checked at the extended level, but raised as fatal: the run cannot give the value.
  if (cm_errchk_applies(parent, CMO_ERRCHK_EXTENDED))
    cm_errdief(parent, CMO_ERRCHK_FATAL, CMO_MSG_IMPORT_UNRELATED_ASSET, parent->deal_name.c_str(),
               child->deal_name.c_str(), parent->front.cur_pip->pi_pnum);
}

void cm_thread_run_cf_for_import_cmop(cmop parent, cmop child, int32_t p) {
  if (parent->thctrl && parent->thctrl->error_raised)
    cm_errdie_leave(parent, cm_thread_get_cmoth_ctrl_errmsg(parent, 0));
  // The hold ends inside the frame, so the lock is free before an error of the run travels on.
  cm_with_error_frame(
      parent,
      [&] {
        const cmo_thlock_hold hold(&child->th.deal_lock);
        cm_run_cf_for_import_cmop(parent, child, p, 1);
      },
      [] {});
}

void cm_install_import_child_runs() {
  cm_engine_services_table().run_cf_for_import = cm_run_cf_for_import_cmop;
}
