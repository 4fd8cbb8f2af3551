// The cluster user callback of the settings (cluster_user_fcn): called for every pool added to a
// cluster with the deal's public handle, the pool, 0, the pool's weight and the address of the
// cluster's user-data word, inside the engine's bracket for caller code (the global lock while
// the deal's threads run; an error the callback raises with ocmo_raise_errdie is raised in the
// deal afterwards). The cluster keeps the settings' release function with the data.
#pragma once

#include <cstdint>

#include "collateral/clustering/pool_accumulator.h"

using cm_cluster_user_fcn_t = void (*)(OCMO *, pool *, int32_t, double, void **);

// Calls the callback, when the settings have one, for `pip` with weight w.
void cm_cluster_user_call(cmop deal, pool *pip, double w, pclp acc);
