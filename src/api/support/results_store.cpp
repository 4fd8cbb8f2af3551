// The store selection, the scenario rules and the run set-up of the store.
#include "api/support/results_store.h"

#include <algorithm>

#include "api/ocmo_cashflows.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/store_scenarios.h"

namespace {

const char kMultipleScenarios[] =
    "OCMO_CASHFLOWS:  multiple scenarios not allow for OCMOCFS_ONLYTRANCHES mode";
const char kNoEarlierRun[] = "OCMO_CASHFLOWS with OCMOCFS_ONLYTRANCHES could be called only for "
                             "reuse previously calculated cashflows ";
const char kBaseCaseNeedsModel[] =
    "For cashflows run ocmo_ith_scenario=OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO could be used "
    "only if ocmomisc_alteruse.altu_ppmdl_type is set";
const char kNegativeScenario[] = "for cashflows run ocmo_ith_scenario(%d) must be >=0";
const char kFirstRunScenario[] = "for first cashflows run ocmo_ith_scenario(%d) must be 0";
const char kBadVectDefault[] = "bad ocmo_select_ocmot_vect_default value";

// The value no stored result ever takes, shared by every deal: a scenario without a surplus
// vector shows it.
const double kZeroVector[1] = {0.0};

// The result can be null, so callers test it before reading a scenario from it.
OCMO *top_handle(cmop deal) { return cm_thread_get_matriarch_cmop(deal)->ocmop; }

// A name set here also marks that a store has been chosen, which a later OCMOCFS_ONLYTRANCHES run
// requires.
void choose(cmop deal, int8_t selector, const char *name) {
  deal->store.pay_tranches_where = selector;
  deal->store.fn_dskio = name;
}

bool has_scenario_store(cmop deal) { return deal->store.n_scen_dskiop > 0; }

// The caller's tranche-vector selection: every kind the deal's selection bytes name is selected.
void take_vector_selection(cmop deal, int32_t given) {
  static constexpr int32_t kAllowed[] = {-21701, -1, 0, 1, 2, 21701};
  if (std::find(std::begin(kAllowed), std::end(kAllowed), given) == std::end(kAllowed)) {
    cm_errdie(deal, 0, nullptr, kBadVectDefault, "", "");
    return;
  }
  // Both 21701 and -21701 are stored as 1; the other accepted values are kept as given. A refused
  // value returns earlier and leaves the previous default and levels in place.
  deal->store.vect_default = (given == 21701 || given == -21701) ? 1 : given;
  for (int32_t k = 0; k < CMO_N_OCMOTV; ++k) {
    // The bound is tested first because there may be more vector kinds than selection bytes; kinds
    // beyond them get level 0. Every level is rewritten, so nothing of an earlier selection
    // survives.
    const bool selected = k < CMO_N_OCMOT_CODES && deal->run.select_ocmot_vectors[k] != 0;
    deal->store.vect_level[k] = selected ? 3 : 0;
  }
}

} // namespace

int32_t cm_run_scenario(cmop deal) {
  const OCMO *top = top_handle(deal);
  return top ? top->ocmo_ith_scenario : 0;
}

cmo_store_choice cm_setup_pay_tranches_where(cmop deal, int32_t code) {
  cmo_store_choice c;
  switch (code) {
  case OCMOCFS_NOWHERE:
    choose(deal, CMO_PAY_TRANCHES_NOWHERE, CMO_STORE_FAKEMEMSTORE);
    break;
  case OCMOCFS_MEMSTORE:
    set_pay_tranches_where_to_diskio(deal);
    break;
  case OCMOCFS_ONLYCOLLAT:
    c.only_collat = 1;
    set_pay_tranches_where_to_diskio(deal);
    break;
  // Selector and store name stay as the earlier run left them, since the rerun works on that run's
  // results. A refusal that comes back returns the default choice, with only_tranches still 0.
  case OCMOCFS_ONLYTRANCHES: {
    const OCMO *top = top_handle(deal);
    if (top && top->ocmo_ith_scenario > 0) {
      cm_errdie(deal, 0, nullptr, kMultipleScenarios, "", "");
      return c;
    }
    if (!deal->store.fn_dskio) {
      cm_errdie(deal, 0, nullptr, kNoEarlierRun, "", "");
      return c;
    }
    c.only_tranches = 1;
    break;
  }
  default: // a tranche number, or -3: only one tranche is kept
    choose(deal, CMO_PAY_TRANCHES_SINGLE, CMO_STORE_FAKEMEMSTORE);
    deal->store.single_trno = code;
    break;
  }
  // A tranche-only rerun leaves `requested` at its default 0, so only_tranches has to be looked at
  // before this field is used.
  if (!c.only_tranches) c.requested = code;
  return c;
}

int cmoi_check_ith_scenario(cmop deal, int32_t ith) {
  // Tested ahead of the sign check, which would otherwise refuse this negative code.
  if (ith == OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO) {
    if (deal->altu && deal->altu->altu_ppmdl_type) return 1;
    cm_errdie(deal, 0, nullptr, kBaseCaseNeedsModel, "", "");
    return 0;
  }
  if (ith < 0) {
    cm_errdief(deal, 0, kNegativeScenario, ith);
    return 0;
  }
  // Scenario 0 passes without a store because the first run has yet to create one.
  if (ith >= 1 && !has_scenario_store(deal)) {
    cm_errdief(deal, 0, kFirstRunScenario, ith);
    return 0;
  }
  return 1;
}

double *cmoi_ith_scenario(cmop deal, int32_t ith, const double **surplus) {
  // On this early return `surplus` is not written, so the caller's pointer keeps its old value.
  if (!cmoi_check_ith_scenario(deal, ith) || ith == OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO)
    return nullptr;
  cmo_store_fields &s = deal->store;
  if (ith != s.ith_scen) {
    // The settings are saved under the old number before ith_scen changes; restoring first would
    // overwrite the settings of the scenario being left.
    cm_save_restore_cmo_scenario_info(deal, s.ith_scen, 1);
    s.ith_scen = ith;
    cm_save_restore_cmo_scenario_info(deal, ith, 0);
  }
  // Cleared ahead of the returns below, so a scenario without stored data cannot show the residual
  // cash flow of the previous one.
  deal->items.rules.classes.residual_cf = {};
  if (surplus) *surplus = kZeroVector;
  if (ith >= s.n_scen_dskiop || ith >= static_cast<int32_t>(s.v_scen_dskiop.size())) return nullptr;
  scen_dskio *scen = s.v_scen_dskiop[ith].get();
  if (!scen) return nullptr;
  // The base period counts from zero: startper 5 gives 4, while 1 and 0 both give 0.
  const int32_t base = std::max(deal->clock.startper - 1, 0);
  const std::span<double> attached = cm_attach_scen_surplus(deal, scen);
  if (surplus && static_cast<size_t>(base) < attached.size()) *surplus = &attached[base];
  if (!scen->scen_fmts || scen->scen_fmts->fmt_store.empty()) return nullptr;
  dskiofmt &fmt = *scen->scen_fmts;
  // The last period itself is still valid: with fmt_lastper 4, base 4 returns data and base 5
  // returns null.
  if (base > fmt.fmt_lastper) return nullptr;
  // Periods lie one after another, fmt_per_stride values each: stride 10 and base 4 start at
  // element 40. The cast makes the product size_t, so a large store does not overflow 32 bits.
  return fmt.fmt_store.data() + static_cast<size_t>(fmt.fmt_per_stride) * base;
}

cmo_store_choice cm_ocmoio_set(OCMO *handle, int32_t code) {
  cmop deal = handle->ocmo_cmop;
  const OCMO *top = top_handle(deal);
  // Scenario 0 without ocmo_retain_scenarios starts the results over, so the selection may change;
  // otherwise the levels chosen for the existing store stay in force.
  const bool fresh = top && top->ocmo_ith_scenario == 0 && !top->ocmo_retain_scenarios;
  if (!has_scenario_store(deal) || fresh)
    take_vector_selection(deal, handle->ocmo_select_ocmot_vect_default);
  const cmo_store_choice c = cm_setup_pay_tranches_where(deal, code);
  // Called for the switch of scenario alone; the returned data pointer is not needed, and null is
  // normal on a first run.
  cmoi_ith_scenario(deal, cm_run_scenario(deal), nullptr);
  return c;
}
