// The payment delay in days of a pool, or of the deal's default collateral, from its agency and
// the deal's agency settlement type.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_BAD_SETTLTYPE[]; // "CM_POOL_DELAY_DAYS: bad cmo_settltype %d"

// The delay of the pool's agency `pi_agency`; with no pool, of the deal's default agency (the
// agency of its master collateral record), where GNMA gives 46 days instead of 45. An FHLMC
// delay that the settlement type does not decide is reported as a warning and gives 45.
int32_t cm_pool_delay_days(cmop deal, const pool *pip);
