// The INTRINSIC_BALANCE_RATIO of a block at one of the moments the balance totals use.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The block's ratio at the moment `which` (a basis of cmo_calc_bals: 1 issue, 2 base update,
// 4 latest update, 16 current), kept in the ratio record's slot of that moment (0 to 3) and
// returned; 1.0 for a block without the keyword. A CONSTANT ratio is its constant at every
// moment; an EXCHANGE_RATE ratio is the rate from its first to its second currency at the
// current date for moment 16. The exchange rate of the other moments raises "Exchange-rate
// INTRINSIC_BALANCE_RATIO at moment <which> is not supported yet", an unknown moment
// "INTRINSIC_BALANCE_RATIO moment <which> is not supported yet"; both give 1.0.
double cm_calc_pb_intrinsic_balratio(cmop deal, blkp block, int32_t which);
