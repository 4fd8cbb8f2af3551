// The speed types a cash-flow run accepts, checked for the call that names them.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct pool;

// The speed type when the run may use it: 11 to 27, 59, 60, 90, and 80 for a deal with a
// prepayment script. Any other is refused, in the caller's words, unless the error-checking
// level is negative: then every value passes.
int32_t valid_speed_type(cmop deal, int32_t speed_type, const char *caller);

// Calls the caller's speed callback for the pool inside a cash-flow run (the work of
// ocmo_pool_speed_fcn): an error the callback raises is raised once it has returned, so that it
// ends the run it was raised in.
void cm_call_pool_speed_fcn(OCMO *handle, pool *p, int32_t arg);
