// The deal's dating, read by the graded checks of the payments and of the interest step: the
// checks that came in with later versions of the engine apply only to deals dated after the
// version that brought them. A deal is dated either by `intchk_date_a` (with a fixed bound) or,
// when `intchk_sel` is set, by `intchk_date_b` (with the bound of the check asking).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// True when the deal counts as dated after the check's bound: dated by intchk_date_a, after
// 19980430 (after 20000430 when intchk_late is set); dated by intchk_date_b, after `date_b`.
bool cm_deal_dated_after(cmop deal, int32_t date_b);
