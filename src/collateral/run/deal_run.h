// The collateral run of a deal: its groups cleared, every pool run into them by the one-pool
// run, the group tree's totals built and the deal's last collateral period found.
#pragma once

#include <cstdint>

#include "collateral/run/one_pool_run.h"
#include "deal/record/deal.h"

// Runs the collateral of the deal for a whole cash-flow run; with `aggregate` 0 the pools only
// report their stored terms and no totals are built. Returns the deal's last collateral period.
int32_t cmo_collat_cf(cmop deal, cmo_pool_speed_fcn pool_speed_fcn, int32_t aggregate);
// Pushes the deal's maximum pool terms and, unless it runs to a horizon, its last period out by
// `k` periods (the last period held to the last-period cap when both caps are positive).
void cm_adjust_lastper_remterms(cmop deal, int32_t k);
