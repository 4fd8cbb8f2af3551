// The services of the run's neighbours that are not in the engine yet: run initialisation, the
// period loop and its end, the run completion of the period driver, and the collateral run of a
// deal tree. Each raises "<service> is not supported yet" until its owner's version replaces
// this file.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct pool;

// The run's pool speed function: (pool, memory block, callback argument, period, work record)
// → the block, its speeds loaded.
using cmo_pool_speed_fcn = mb *(*)(pool *p, mb *block, void *arg, int32_t period, void *work);

// Starts a run: settlement state of the clock, run status, known cash flows, per-period vectors.
void cm_payinit(cmop deal, int32_t known_cf);
// The periods startper to endper through the period step.
void cm_payloop(cmop deal, int32_t known_cf);
// End of a run: the tranches' period markers, the pools' altered original balances.
void cm_payfini(cmop deal);
// Clears the run state after a completed run.
void cm_complete_cfrun(cmop deal);
// Runs the collateral of every pool of the deal tree into the groups; returns the periods run.
int32_t cmo_collat_cf(cmop deal, cmo_pool_speed_fcn speed_fcn, int32_t aggregate);
