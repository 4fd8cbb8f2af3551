// Present-value classes: each period, before any payment, a class declared with PV_CLASS or
// CLASS_FORECAST gets for each of its projection kinds the cash flows it would receive from the
// period on, from a sub-run of the rest of the deal under the kind's prepayment script. The
// period driver decides which classes need a projection this period (PV_CLASS_CALC_WHEN), and
// empties every projection in a period whose collateral collects no prepayment penalty.
//
// The sub-runs replay the collateral period by period, so they need the deal's collateral in
// payment-by-payment mode: a run in time-series mode is refused with its message, and the
// sub-runs themselves are not built yet.
//
// Field readings: the present-value class state is the run's class_pv_mode (0 none, 1 the deal
// has present-value classes, 2 while sub-runs run); the first-period cash-flow run is the
// store's first_period_run; the model has no always-project switch (never set).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_class;

extern const char CMO_MSG_PV_CLASS_TIMESERIES[]; // "Internal error: PV_CLASS runs in timeseries ..."

// The period driver; nothing in the closing-schedule case, with the state other than 1, or in
// the first-period cash-flow run.
void cm_calc_class_pvcfs(cmop deal);

// Empties the class's projection of the kind: count, average lives and first cash flow 0.
void cm_cleanup_class_pvcf(cmo_class *cls, int32_t kind);
