// A group's running loss, liquidation and default totals, kept one collateral period at a time:
// each period of the group's summed cash flows adds its losses into the totals, and a period
// that is built again (a note group's period rebuilt from its tranches) first takes its old
// amounts out, then adds the new ones.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// Adds (remove 0) or subtracts (remove 1) the group's cells of the current collateral period:
// net principal loss (loss less recoveries) into the loss total, principal loss into the
// liquidation total, defaulted amounts into the default total. In closing-schedule runs the loss
// total also takes losses on loans liquidated before less recoveries of earlier losses (unless
// the deal defines "#_MAKECDU_NO_ACCUM_LPL") and, when the deal defines
// "#_MAKECDU_ACCUM_INTLOSS", the group's interest-loss shortfall of the period.
void cm_update_group_delinq_accum_etc(cmop deal, group *g, int32_t remove);
