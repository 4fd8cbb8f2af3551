// The caller's user-data word of a pool: the pool callback of the collateral alterations asks
// for it when a pool has been parsed and is told when it is released. The word lives in the
// pool's internal block; the shared dummy blocks are never written, so the first word gives the
// pool a private copy.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Modes of the pool callback.
constexpr int32_t CMO_POOL_FCN_PARSED = 0;
constexpr int32_t CMO_POOL_FCN_RELEASE = -1;

// True when the deal's settings name a pool callback.
bool cm_has_pool_fcn(const cmo *deal);

// Calls the pool callback (handle, date, pool, 0, mode, 1.0, user pointer, 0, 0) inside the
// user-callback bracket (the deal's thread lock while its threads run, no entry point in
// progress, one callback more); an error the callback raised (code 99) is raised in the deal
// afterwards. Returns the callback's result; 0 without a callback.
intptr_t cm_call_pool_fcn(cmop deal, pool *pip, int32_t date, int32_t mode);

// Stores the word in the pool's internal block, giving the pool a private copy first when it
// points at a shared one.
void cmo_set_pi_userdatap(cmop deal, void *word, pool *pip);
// The pool's user-data word; NULL when none.
void *cmo_get_pi_userdatap(const pool *pip);

// Tells the pool callback that the pool's word is released (mode -1, date 0) and clears the
// word; nothing when the pool holds no word in a private block.
void cm_release_pi_userdata(cmop deal, pool *pip);
