// Takes the period step out of the installed child-run services for the length of a scope, so
// that a test can make a child deal's run fail: the run refuses the missing step by name (an
// error a test's trap may take and let come back). The services are put back at the end.
#pragma once

#include "collateral/run/child_runs.h"

// The message of the refused step.
inline constexpr char kMissingPayStepMessage[] =
    "Period steps of a child deal's run cm_pay_1_period is not supported yet";

struct MissingPayStep {
  cm_child_run_services saved = cm_child_services();
  MissingPayStep() {
    cm_child_run_services without = saved;
    without.pay_1_period = nullptr;
    cm_set_child_run_services(without);
  }
  ~MissingPayStep() { cm_set_child_run_services(saved); }
  MissingPayStep(const MissingPayStep &) = delete;
  MissingPayStep &operator=(const MissingPayStep &) = delete;
};
