// Runs of a child deal for the IMPORT variables of its parent: before the parent reads the
// child's EXPORT values of a child period, the child is run at least that far, in the parent's
// cash-flow mode (its whole series, or payment by payment up to the period). Only the child
// deal itself, as the asset of a collateral context, or an evaluation outside any collateral
// context, may make the child run.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_IMPORT_UNRELATED_ASSET[];

// Runs the child far enough for the parent to read its EXPORT values of child period `p`.
// `locked` is 0 from the IMPORT evaluation; on a worker thread of the parent's threaded
// cash-flow run the call then goes through cm_thread_run_cf_for_import_cmop. Nothing runs when
// the child has paid through `p` already (outside the payment-by-payment mode) or when the
// evaluation's asset is another one than the child, which at error-check level 12 and above
// raises "For deal %s import from deal %s used within COLLAT environment of unrelated asset %s".
void cm_run_cf_for_import_cmop(cmop parent, cmop child, int32_t p, int32_t locked);

// The same on a worker thread: a failure another worker recorded is raised first; then the
// child's deal lock is held for the run, and given back before an error of the run travels on
// to the caller's entry point, the error record's nesting and jump target put back as they were.
void cm_thread_run_cf_for_import_cmop(cmop parent, cmop child, int32_t p);

// Installs cm_run_cf_for_import_cmop in the engine's services table.
void cm_install_import_child_runs();
