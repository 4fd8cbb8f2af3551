// The indexes of adjustable-rate pools: at set-up every index a pool's ARM steps float on is
// declared to the deal like the model's own indexes, so that its forecast is supplied and the
// model has a rate vector for it; at teardown the pools' ARM coupon vectors are released.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"

// Per-pool step of the set-up walk: declares every index of the pool's ARM steps that the model
// has not declared yet. A step whose index the deal cannot resolve is passed over.
void ppmdl_arm_index_setup(OCMO *h, const char *deal_name, pool *p, int32_t position, int32_t,
                           int32_t);

// Per-pool step of the teardown walk: frees the ARM coupon vector of a pool whose ARM chain holds
// a step with an index; other pools are passed over without a message.
void free_ppmdl_arm_coup_vect(OCMO *h, const char *deal_name, pool *p, int32_t position, int32_t,
                              int32_t);
