// Run initialisation: brings a parsed deal back to its state at the settlement of the run.
//
// Every cash-flow run, and every recomputation of a deal's current status, starts here.
// cm_payinit resets the run-scoped values, restores each record's current values from its start
// values (the deal file's, or the latest update's when an update file was applied), sets the
// deal clock, and, when a run follows (`known` 1), posts the known historical periods. With
// `known` 0 (after parsing, after a collateral change) only the status is reset and the clock
// is advanced one period instead.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_VALINSCHED_NO_DATES[]; // "VALINSCHED: No date entries in a schedule"

// The deal's report mode that asks for the debt-service report.
constexpr int32_t CMO_DEBT_SERVICE_REPORT_MODE = 21701;

// Starts a run (known 1) or recomputes the deal's status (known 0).
void cm_payinit(cmop deal, int32_t known);

// The status reset of the run initialisation.
void cm_init_status(cmop deal, int32_t known);

// Fills the current values of the rolling symbol-variable array whose name is at slot `first`
// from the start set (the latest update's when `use_latest_update` is 1).
void cm_init_rolling_symvar_array(cmop deal, int32_t first, int32_t use_latest_update);
