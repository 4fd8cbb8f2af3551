// The run services that ocmo_cashflows calls in its neighbours' areas (run initialisation, the
// collateral run, the period loop, the run end and completion), reached through one table so
// that a test can put doubles in their place.
#pragma once

#include <cstdint>

#include "collateral/run/deal_run.h"
#include "payment/period/period_loop.h"
#include "payment/period/run_init.h"

struct cmo_cashflow_steps {
  void (*payinit)(cmop deal, int32_t known_cf) = cm_payinit;
  int32_t (*collat_cf)(cmop deal, cmo_pool_speed_fcn speed_fcn, int32_t aggregate) = cmo_collat_cf;
  void (*payloop)(cmop deal, int32_t known_cf) = cm_payloop;
  void (*payfini)(cmop deal) = cm_payfini;
  void (*complete_cfrun)(cmop deal) = cm_complete_cfrun;
};

// The table the run uses; process-wide.
cmo_cashflow_steps &cmo_cashflow_steps_table();
