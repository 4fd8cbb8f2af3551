// The interest a pool has accrued at the top deal's settlement, read from the block of the pool
// whose cash flows are being run.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The "not available" answer of cm_get_pip_accruedint.
inline constexpr double CMO_PIP_ACCRUEDINT_NA = 9999999.0;

// The pool's accrued interest at the top deal's settlement: the interest of the pool's current
// payment period times the share of its days that lie before the settlement. Meant for the run of
// the pool's cash flows (it reads the calling thread's pool block); CMO_PIP_ACCRUEDINT_NA when the
// period is not one the pool pays in, or when there is no block to read. A pool backed by a child
// deal raises "Accrued interest cm_get_pip_accruedint of re-REMIC pool <pnum> is not supported
// yet" and gives CMO_PIP_ACCRUEDINT_NA.
double cm_get_pip_accruedint(cmop deal, pool *pip);
