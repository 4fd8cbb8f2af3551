// Services of other parts of the engine that the store's set-up calls and that are not built
// yet. Each raises "<service> is not supported yet" (returning 0 when the error comes back), so
// that a run needing one stops with its name.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Forces the saved day-count and business-day codes of a scenario again.
int cmo_set_force_daycount_businessday_seam(cmop deal);
