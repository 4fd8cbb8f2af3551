// The handler of the reference keywords of derivative lines: REF_PNUM, REF_ASSET and REF_PCT,
// read by the derivative-asset parser (parser/features/derivative_assets.h).
#pragma once

#include <cstdint>

#include "parser/collateral/pool_keyword_line.h"

void cm_kw_swap_reference(cmop deal, cm_pool_kw_line &l, int32_t code);
