// Changes the installed child-run services for the length of a scope: the engine's services
// table points at a changed copy, and at the installed services again at the end. With the
// period step taken out a test makes a child deal's run fail (the run refuses the missing step
// by name, an error a test's trap may take and let come back); with another tranche reader it
// hands the parent records of its own.
#pragma once

#include "collateral/run/child_runs.h"
#include "deal/runstate/engine_services.h"

struct ChangedChildServices {
  const cm_child_run_services *saved = cm_engine_services_table().child_run;
  // A program that did not start the library has none installed: every slot empty.
  cm_child_run_services changed = saved ? *saved : cm_child_run_services{};
  template <class Change> explicit ChangedChildServices(Change change) {
    change(changed);
    cm_engine_services_table().child_run = &changed;
  }
  ~ChangedChildServices() { cm_engine_services_table().child_run = saved; }
  ChangedChildServices(const ChangedChildServices &) = delete;
  ChangedChildServices &operator=(const ChangedChildServices &) = delete;
};

// The message of the refused period step.
inline constexpr char kMissingPayStepMessage[] =
    "Period steps of a child deal's run cm_pay_1_period is not supported yet";

struct MissingPayStep : ChangedChildServices {
  MissingPayStep()
      : ChangedChildServices([](cm_child_run_services &s) { s.pay_1_period = nullptr; }) {}
};
