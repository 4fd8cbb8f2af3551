// The default make-whole definition that a MAKE_WHOLE_AMT call implies for its block.
#pragma once

#include "deal/record/deal.h"

// After the four arguments of MAKE_WHOLE_AMT that start at `argstart` have been rewritten to
// numbers (block, cash-flow type, months expression, amount expression): when the block has no
// make-whole definition yet and the months expression counts down to a fixed date on or after
// 20010101 (the same date seen from the first pay date and from one month later), creates the
// definition "DEFAULT_MWA_<block>" with that date, the cash-flow type and the amount expression.
// The cursor and the deal's current date are left as they were.
void cm_derive_info_mwap(cmop deal, char *argstart);
