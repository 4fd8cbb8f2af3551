// Tranche marks the rule validation derives from the marks of their blocks: the no-write-down
// mark of a credit deal's tranches (a tranche one of whose blocks leaves its writedown to the
// rules) and whether a tranche may be written up again by recoveries of prior losses.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// For a credit deal with the pending block-marks flag raised: clears both pending flags, then
// sets the no-write-down mark of every tranche one of whose non-notional blocks carries the
// block mark, raising the tranche-marks-changed flag again for each.
void cm_refresh_t_no_writedown(cmop deal);

// 1 when any block of the tranche may be written up again by recoveries of prior losses; 0
// otherwise and for no tranche.
int cm_tranche_may_resurrect_by_rpl(cmop deal, const tranche *t);
