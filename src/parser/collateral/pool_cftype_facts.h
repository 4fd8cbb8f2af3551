// What the cash-flow type classification reads of a pool record, gathered from the record's
// fields: shared by the collateral parser's pool completion and the agency pool conversion.
#pragma once

#include "deal/items/pools.h"
#include "deal/runstate/cashflow_types.h"

// The classification facts of the pool as its record holds them.
cmo_cftype_pool cm_pool_cftype_facts(const pool *pip);
