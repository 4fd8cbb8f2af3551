// One collateral period of one pool in payment-by-payment mode: the period from the pool's
// source (its loan engine, kept from period to period), the deal's shares of it and its posting
// into the pool's groups. The per-period twin of the whole run's cmo_collat_cf_1pool.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

extern const char CMO_MSG_POOL_PMT2_BEYOND_VECTSIZE[]; // "Internal error: ... CF(pmt2) goes beyond ..."

// Produces collateral period `p` of pool `pip`, the `ith` pool of the period, and posts it.
// Returns false when an error of the pool's period came back (taken by an error trap): nothing
// of the pool was posted, and the period should go no further. A pool with nothing for the
// period (its data ended, its group passed its last period) is no failure.
[[nodiscard]] bool cm_pmt_to_pmt_collat_cf_1pool(cmop deal, pool *pip, int32_t ith, int32_t p);
