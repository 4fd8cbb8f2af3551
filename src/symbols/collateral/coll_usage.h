// What the deal's expressions use of COLL(), recorded while they are parsed, so that the
// collateral runs keep those values, and whether a LAGMON argument may follow an item.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Sets the usage flags of the item; `lagmon_ok` becomes 1 when a LAGMON argument may follow.
void cm_setup_parsing_flags_coll(cmop deal, int32_t item, int32_t *lagmon_ok);
