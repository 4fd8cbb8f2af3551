// The speeds of a run as the pools receive them, and the pool speed function the collateral run
// calls for each pool when the caller gave a speed callback.
#pragma once

#include <cstdint>

#include "collateral/run/one_pool_run.h"
#include "collateral/run/run_speeds.h"
#include "deal/record/deal.h"

// The speeds and pool scenario information of the deal tree for a run. The pools of a deal read
// their speeds from the run's assumptions (the handle's cfassum, where the run has stored them),
// so a deal without child deals and without scenario information for its pools takes the speeds
// and the default and loss assumptions (cmo_iloss_assumptions) of the run's assumptions; the
// speeds of child deals and the pool scenario information (balloon extensions,
// re-securitisation specials, draw rates) raise "... is not supported yet". Returns false when
// such an error came back.
bool cm_cf_set_pool_speeds(cmop deal);

// The pool speed function of a run: asks the caller's speed callback for the pool, then loads
// the active assumptions' speed type and speeds into the pool's block and converts its
// prepayment curve.
void cmo_ipool_speed_fcn(void *handle, mb *block, int32_t agency, int32_t ith, pool *pip,
                         int32_t zero);
