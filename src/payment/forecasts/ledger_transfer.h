// The ledger-transfer forecast: the caller's target amounts per collateral period, cumulated,
// moved from one sub-ledger of the root class's ledger to another when the deal's rules run the
// ledger action on that ledger, at most once a period. The deal keeps one record, made from its
// ledgers on first use, with the caller's settings and a copy handed back to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/ocmo_forecast.h"
#include "deal/record/deal.h"

struct wtrledger;

// Phases of the forecast, by the step that runs them.
enum : int32_t {
  CM_LXF_RUN_START = 1,    // the run initialisation and the set-up
  CM_LXF_PERIOD_START = 2, // the period step, after the collection-account interest
  CM_LXF_TRANSFER = 3,     // the rule interpreter's ledger action on the marked ledger
  CM_LXF_PERIOD_END = 4,   // the period step near its end
};

// Periods a target vector ending in a positive amount keeps repeating that amount for.
constexpr int32_t CM_LXF_OPEN_ENDED_PERIODS = 1237;

struct cmo_ledger_xferp {
  std::unique_ptr<ocmolxf> lxf_settings; // NULL: the deal has no sub-ledgers to transfer between
  std::unique_ptr<ocmolxf> lxf_copy;     // the copy handed to callers
  int32_t lxf_done = 0;                  // the current period's transfer is settled
  double lxf_remain = 0.0;               // the current period's untransferred amount
  int32_t lxf_n_subledgers = 0;
  std::vector<wtrledger *> lxf_v_subledgers; // by number from 1; entry 0 NULL; not owned
  int32_t lxf_from_var = 0;              // balance variables of the two sub-ledgers; 0 none
  int32_t lxf_to_var = 0;
  int32_t lxf_n_cum = 0;
  std::vector<double> lxf_v_cum; // cumulative targets by collateral period, lxf_n_cum + 1
  // The sub-ledger records as the caller's record shows them (ocmolxf_v_ledgers).
  std::vector<void *> caller_ledgers;
};

// Makes the deal's record once: the first class ledger of the root class with sub-ledgers gets
// the forecast mark, and its sub-ledgers are numbered and given their fund kinds. Without
// sub-ledgers the record has no settings.
cmo_ledger_xferp &cm_create_cmo_ledger_xferp(cmop deal);

// Sets the forecast up from the caller's record (NULL clears it): 1, or 0 with the refusal in
// `message` (nothing changed then). Ends with the run-start phase.
int cm_ledger_xfer_fcast_setup(cmop deal, const ocmolxf *rec, std::string &message);

// One phase (CM_LXF_*); nothing without a record with settings.
void cm_handle_ledger_xfer_fcast(cmop deal, int32_t phase);
