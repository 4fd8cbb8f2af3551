// The speed types a cash-flow run accepts, checked for the call that names them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The speed type when the run may use it: 11 to 27, 59, 60, 90, and 80 for a deal with a
// prepayment script. Any other is refused, in the caller's words, unless the error-checking
// level is negative: then every value passes.
int32_t valid_speed_type(cmop deal, int32_t speed_type, const char *caller);
