// Sizing of a run's tranche store: the vector levels the engine needs besides the caller's, the
// run's horizon (last stored period and period count, at most 1200 periods), the growth of the
// deal's cash-flow vectors, and the re-initialisation of child stores that became too short.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// "For deal %.200s total number of periods (%d) required to run for given scenario(%d) exceeds
// maximum (%d)".
extern const char CMO_MSG_STORE_EXCEEDS_MAX[];

// The last period of the deal's own horizon: the larger of max_life_per and
// startper - 1 + coll_nper - history periods (history counted only outside a child run).
int32_t cm_calc_basic_cmoio_ncoups(cmop deal);

// The last period of the store; the count of stored periods (history included) goes to *nper.
// May lower endper and set cut_nper when the 1200-period cap cuts the horizon, and may raise
// recov_lag_npers to 36 for a child or payment-by-payment run with a vector ceiling.
int32_t cm_calc_cmoio_ncoups(cmop deal, int32_t *nper);

// Raises the vector levels, sizes the run (store_lastper, store_nper) and builds the scenario's
// format list. reinit 1: a worker or a parent re-initialises a child's store (growing the
// vectors is then allowed); 0 from the public entry points.
void cm_setup_dskiofmt(cmop deal, scen_dskio *scen, int32_t reinit);
