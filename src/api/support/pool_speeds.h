// The speeds of a run as the pools receive them, and the pool speed function the collateral run
// calls for each pool when the caller gave a speed callback.
#pragma once

#include <cstdint>

#include "collateral/run/one_pool_run.h"
#include "collateral/run/run_speeds.h"
#include "deal/record/deal.h"

// The speeds and pool scenario information of the deal tree for a run, from the run's
// assumptions (the handle's cfassum, where the run has stored them): the speeds; the
// prepayment-penalty setting for a deal with penalty terms; the scenario's per-pool settings
// when the deal or the scenario calls for them (cm_needs_pool_scenario_info), else the default
// and loss assumptions alone (cmo_iloss_assumptions). It also installs the per-pool settings of
// the blocks that workers of a threaded run rebind. Returns false when an error came back.
bool cm_cf_set_pool_speeds(cmop deal);
// The same without the speeds: the penalty setting, the per-pool settings or the loss
// assumptions alone, from `a`.
bool cm_cf_set_pool_scenario(cmop deal, const cfassum &a);

// The pool speed function of a run: asks the caller's speed callback for the pool, then loads
// the active assumptions' speed type and speeds into the pool's block and converts its
// prepayment curve.
void cmo_ipool_speed_fcn(void *handle, mb *block, int32_t agency, int32_t ith, pool *pip,
                         int32_t zero);
