// The pools the rules bought during a run: they follow the deal's own pools in its pool list,
// after the boundary that the first purchase of the run marks.
#pragma once

#include "deal/record/deal.h"

// The pools bought during the previous run leave the list and are freed, with the engines a
// run paid period by period kept for them: every run starts from the deal's own pools.
void cm_drop_traded_pools(cmop deal);
