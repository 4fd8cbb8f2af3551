// Where a run's tranche results go and which scenario the run belongs to: the store selection of
// a run's storage code, the scenario checks and the switch between scenarios, and the run
// set-up that joins them with the caller's tranche-vector selection.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"
#include "payment/interest/store_choice.h"

// What the store selection decided besides the deal's selector and store name.
struct cmo_store_choice {
  uint8_t only_collat = 0;    // OCMOCFS_ONLYCOLLAT: collateral only
  uint8_t only_tranches = 0;  // OCMOCFS_ONLYTRANCHES: the tranches over earlier collateral
  int32_t requested = 0;      // the code as the run keeps it (unchanged by a tranche-only rerun)
};

// Sets the deal's selector (`store.pay_tranches_where`), store name (`store.fn_dskio`) and
// single tranche for the storage code. A tranche-only rerun is refused with several scenarios
// ("OCMO_CASHFLOWS:  multiple scenarios not allow for OCMOCFS_ONLYTRANCHES mode") and before any
// run has chosen a store ("OCMO_CASHFLOWS with OCMOCFS_ONLYTRANCHES could be called only for
// reuse previously calculated cashflows ").
cmo_store_choice cm_setup_pay_tranches_where(cmop deal, int32_t code);

// Refuses a scenario number the run cannot use: -99 without a prepayment model, any other
// negative number, and a number of 1 or more before the deal has a scenario store. Returns 1
// when the number is usable, 0 when a refusal came back (taken by a trap).
int cmoi_check_ith_scenario(cmop deal, int32_t ith);

// Makes scenario `ith` the deal's current one (saving the settings of the scenario left and
// restoring those of the one entered); -99 changes nothing. Returns the scenario's stored data
// at the deal clock's base period, or NULL when it has none (or for -99). The scenario's surplus
// vector becomes the deal's residual cash flow; `surplus`, when given, points at its entry of the
// base period, or at the shared zero vector when the scenario keeps none.
double *cmoi_ith_scenario(cmop deal, int32_t ith, const double **surplus);

// The run set-up of the store: the caller's tranche-vector selection (when the deal has no store
// yet, or a new scenario 0 replaces the old results), the store selection, then the run's
// scenario. A default selection outside -21701, -1, 0, 1, 2, 21701 raises
// "bad ocmo_select_ocmot_vect_default value". Returns the store choice.
cmo_store_choice cm_ocmoio_set(OCMO *handle, int32_t code);

// The scenario a deal runs: the top handle's ocmo_ith_scenario when the deal keeps scenarios,
// else 0. Every deal keeps scenarios while child deals are not parsed.
int32_t cm_run_scenario(cmop deal);
