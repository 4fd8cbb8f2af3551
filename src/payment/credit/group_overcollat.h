// Group overcollateralisation: per collateral group and as-of slot, the balance of the supported
// blocks it backs, the balance of its subordinate blocks (all, and those under a
// PRORATA_BY_GROUP tree) and its OC: its collateral less the balances of the blocks of the groups
// it contains. The credit-support computation reads them through get_group_oc and
// get_group_block_bal_subord.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Fills every group's amounts for the mode: bit 1 also the original slot, bit 4 copies the
// current slot into the latest one, bit 16 takes the collateral of the current period.
void cm_calc_group_overcollat(cmop deal, int32_t mode);
