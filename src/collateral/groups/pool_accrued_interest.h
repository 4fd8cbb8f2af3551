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
// deal accrues by its child tranche's first block: from the block's accrual start to the
// settlement, when the settlement falls before the block's payment less its delay; 0 when the
// tranche has no block.
double cm_get_pip_accruedint(cmop deal, pool *pip);
