// Steps of the post-parse drivers whose functions other parts of the engine provide and which
// are not in this tree yet: each raises "Post-parse step <function> is not supported yet" when
// the driver reaches it with work to do, so that the function can be joined here by its name.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The original-balance and stage checks after parse.
void cm_validate_orig_bals(cmop deal);
