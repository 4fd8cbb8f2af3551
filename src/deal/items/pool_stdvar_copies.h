// A pool's copies of standard-variable override vectors (pool_stdvar_copy, the list at
// pi_stdvar_copies): finding, adding, removing and releasing entries. The list and each entry's
// values belong to the pool.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The pool's entry for the variable of that type and group, or NULL.
pool_stdvar_copy *cm_find_pool_stdvar_copy(pool *pip, int32_t std_type, int32_t group);

// The pool's entry for the variable now holds a copy of the n + 1 values `v`: an existing entry
// is refilled, else a new one is appended. NULL when an allocation fails and the context returns.
pool_stdvar_copy *cm_put_pool_stdvar_copy(cmop deal, pool *pip, int32_t std_type, int32_t group,
                                          int32_t n, const double *v);

// Takes the entry off the pool's list and releases it.
void cm_drop_pool_stdvar_copy(cmop deal, pool *pip, pool_stdvar_copy *entry);

// Releases the pool's whole list.
void cm_free_pool_stdvar_copies(cmop deal, pool *pip);
