// The targets of an optional redemption: how many its list names, and whether a collateral group
// falls under it (a target itself, or a group whose constituent groups all do).
#pragma once

#include <cstdint>

#include "deal/items/optredeem.h"
#include "deal/record/deal.h"

// The number of targets before the list's first negative entry.
int32_t cm_optr_ntargets(const cmo_optredeem *o);

// 1 when the redemption redeems the group: every group of a whole-deal redemption, a target
// group (the list read to its second negative entry, the ground groups the targets reach
// included), or a group that is not a ground group holding collateral whose constituent groups
// are all redeemed (an empty list counts as redeemed). `all` (may be NULL) is set when a target
// group is met on the way; while it is given and clear, a miss does not stop the walk, so that
// later targets may still set it.
int32_t cm_optredeem_groupno_redeemed(cmop deal, optrp o, int32_t groupno, int32_t *all);
