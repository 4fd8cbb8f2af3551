// The stored-scenario selection.
#include "api/handle/cashflows_scenarios.h"

#include "api/support/index_forecasts.h"
#include "api/support/results_store.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"

namespace {

const char kTopmostIncorrect[] =
    "For topmost deal %.200s incorrect scenario %d. Must use SET_OCMO_ITH_SCENARIO";

bool has_stored_set(const cmo *deal, int32_t k) {
  const cmo_store_fields &s = deal->store;
  return k >= 0 && k < s.n_scen_dskiop && k < static_cast<int32_t>(s.v_scen_dskiop.size()) &&
         s.v_scen_dskiop[k] != nullptr;
}

} // namespace

// Child deals are never parsed, so the handle's deal is a topmost deal, for which strict reads
// and run mode choose the same scenario.
int32_t ocmo_memstore_ith_scenario(OCMO *h, int32_t) {
  cmop deal = h->ocmo_cmop;
  const int32_t s = h->ocmo_ith_scenario;
  if (s >= OCMO_SET_ITH_SCENARIO_BASE) {
    cm_errdief(deal, 0, kTopmostIncorrect, deal->deal_name.c_str(), s);
    return 1;
  }
  const int32_t k = cm_run_scenario(deal);
  if (!cmoi_check_ith_scenario(deal, k)) return 1;
  const bool found = has_stored_set(deal, k);
  cmoi_ith_scenario(deal, k, nullptr);
  // The scenario's results were made with its own index forecasts and per-tranche factors; later
  // reads see those. Without a stored set the deal's own factors are in use.
  if (found) cm_select_index_forecasts(deal, k);
  deal->store.tr_factor_scen = found ? k : -1;
  return found ? 0 : 1;
}
