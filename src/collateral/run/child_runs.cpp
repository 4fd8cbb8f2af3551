// Runs of a child deal for its parents (see child_runs.h).
#include "collateral/run/child_runs.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "clock/child_clock.h"
#include "clock/clock_setup.h"
#include "collateral/run/deal_curbal.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

// The run-past-end flags.
constexpr uint8_t kPayPastEnd = 1;     // pay beyond the payable range
constexpr uint8_t kRunAssetsToEnd = 2; // the asset cash flows may run on
constexpr uint8_t kPayingPastEnd = 4;  // a period beyond the payable range is being paid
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

// The interface's standard child cash flows, installed once when the library starts.
std::atomic<cmo_override_asset_fcn> g_standard_child_cf{nullptr};

// The payment layer's services in the engine's table; empty slots before the library starts.
const cm_child_run_services &services() {
  static const cm_child_run_services none;
  const cm_child_run_services *installed = cm_engine_services_table().child_run;
  return installed ? *installed : none;
}

// The services a child run needs; false after the missing one was refused by name.
bool services_installed(cmop child, bool whole_run) {
  const cm_child_run_services &s = services();
  if (s.payinit && s.services_built && s.pay_1_period && (!whole_run || (s.payloop && s.payfini)))
    return true;
  cm_not_supported(child, "Period steps of a child deal's run", "cm_pay_1_period");
  return false;
}

bool child_asks_assets_to_end(const cmo *child) {
  return child->ocmop && child->ocmop->ocmo_run_asset_cf_till_end;
}

void advance_clock_to(cmop child, int32_t per) {
  while (child->curper < per) cm_next_month(child);
}

// Pays the child's current period q; the payable range reaches one period further while the
// child's run goes on.
void pay_child_period(cmop child, cmo_collat_run &run, int32_t q) {
  const int32_t ended = services().pay_1_period(child);
  run.payable_thru_per = ended ? q : q + 1;
}

// The periods from the child's clock through `per`, each paid once: within the payable range
// always, beyond it only while the child's handle lets its assets run to their end and the
// child's last period is not passed.
void pay_child_periods(cmop child, int32_t per) {
  cmo_collat_run &run = cm_collat_run(child);
  advance_clock_to(child, run.cmo_cf_run_per + 1);
  for (int32_t q = child->curper; q <= per; ++q) {
    advance_clock_to(child, q);
    if (q >= child->clock.startper) {
      if (q <= run.payable_thru_per) {
        pay_child_period(child, run, q);
      } else if (child_asks_assets_to_end(child) && q <= child->clock.endper) {
        run.run_past_end |= kPayingPastEnd;
        if (!(run.run_past_end & kRunAssetsToEnd)) run.run_past_end |= kPayPastEnd;
        services().pay_1_period(child);
      }
    }
    run.cmo_cf_run_per = q;
  }
}

// A child outside the mode runs whole: its collateral with its top deal's speed function, then
// its period loop on the known collateral.
void run_whole_child(cmop child) {
  const cmo_collat_run &top_run = cm_collat_run(cm_thread_get_matriarch_cmop(child));
  cmo_collat_cf(child, reinterpret_cast<cmo_pool_speed_fcn>(top_run.pool_speed_fcn), 1);
  services().payloop(child, 1);
  services().payfini(child);
}

// The interface's test of a converted run; written only while the library starts.
std::atomic<bool (*)(cmop)> g_conv2pmt_run_test{nullptr};

} // namespace

void cm_set_conv2pmt_run_test(bool (*test)(cmop deal)) { g_conv2pmt_run_test = test; }

bool cm_on_cashflow_worker(cmop deal) {
  return deal->thctrl && deal->thctrl->mode == CMOTH_MODE_CASHFLOW && cm_thread_bound_slot(deal);
}

bool cm_runs_children_pmt_to_pmt(cmop deal) {
  if (!cm_collat_run(deal).cmo_pmt_prepay_fcn) return false;
  bool (*converted)(cmop) = g_conv2pmt_run_test.load();
  return !(converted && converted(deal));
}

const cm_child_run_services &cm_child_services() { return services(); }

bool cm_init_child_known_cf(cmop parent, cmop child) {
  if (!services_installed(child, false)) return false;
  cmo_collat_run &run = cm_collat_run(child);
  const bool known = run.known_cf != 0;
  run.known_cf_per = known || run.running_for_parent ? CMO_CHILD_CF_ALL_RUN : 0;
  if (!known) {
    services().payinit(child, 1);
    // What the child's period step cannot pay is refused before its first period.
    if (!services().services_built(child)) return false;
  }
  const int32_t target = parent->curper + cm_diff_curper(parent, child);
  cm_date0(child);
  advance_clock_to(child, target);
  if (!known) {
    cm_zero_deal_vcurbal(child);
    run.payable_thru_per = child->clock.endper;
  }
  run.ovrd.ipool_cf_fcn = cm_collat_run(parent).ovrd.ipool_cf_fcn;
  return true;
}

void cm_reset_pmt_to_pmt_child_run(cmop child) {
  cmo_collat_run &run = cm_collat_run(child);
  run.child_run_prepared = 0;
  run.cmo_cf_run_per = 0;
  run.run_past_end = 0;
}

bool cm_run_pmt_to_pmt_child_cf(cmop child, int32_t per) {
  cmo_collat_run &run = cm_collat_run(child);
  // A child that could not be brought to its top deal has no clock to pay from: it stays
  // unprepared, so that the next call tries again.
  if (!run.child_run_prepared &&
      !cm_init_child_known_cf(cm_thread_get_matriarch_cmop(child), child))
    return false;
  if (run.cmo_cf_run_per >= per) return true;
  cm_setup_for_run_child_deal_cf(child);
  if (run.cmo_pmt_prepay_fcn) {
    if (!services_installed(child, false)) return false;
    pay_child_periods(child, per);
    return true;
  }
  // Outside the mode the preparation marked the whole series as run: it is run now.
  if (!services_installed(child, true)) return false;
  run_whole_child(child);
  return true;
}

void cm_set_standard_override_child_cf(cmo_override_asset_fcn fcn) { g_standard_child_cf = fcn; }

cm_internal_child_run::cm_internal_child_run(cmop child)
    : run_mark_(cm_collat_run(child).internal_child_run, 1), store_mark_(child->store.in_child_run, 1) {}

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

bool cm_run_timeseries_child_cf(cmop parent, cmop child, const char *name) {
  if (cm_on_cashflow_worker(parent)) {
    cm_not_supported(parent, "Time-series run of child deal on a worker thread",
                     "cm_thread_run_timeseries_child_cf");
    return false;
  }
  pool *pip = pseudo_pool(parent, child, name);
  if (!pip) return false;
  // The record goes with the call, also when the child's run raises an error.
  struct release {
    cmop deal;
    pool *&pip;
    ~release() { cm_free_pip(deal, pip); }
  } owned{parent, pip};
  cmo_collat_run &run = cm_collat_run(child);
  const int32_t run_before = run.cmo_cf_run_per;
  run.ts_child_run_in_progress = 1;
  cm_zero_deal_vcurbal(child);
  cm_setup_for_run_child_deal_cf(child);
  // Without the interface's standard child cash flows the run is refused (and nothing ran).
  const bool standard = g_standard_child_cf.load() != nullptr;
  {
    cm_internal_child_run mark(child);
    cmoi_standard_override_child_cf(parent, pip, 1);
  }
  run.ts_child_run_in_progress = 0;
  if (!standard) {
    // The preparation counted the whole series as run; it was not.
    run.cmo_cf_run_per = run_before;
    return false;
  }
  run.ts_child_run_done = 1;
  return true;
}
