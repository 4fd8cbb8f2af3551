// Whether a block counts toward the deal balance: the test the deal balance sums, the group
// overcollateralisation and the block-to-tranche mapping ask of every block.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// 1 when the block counts toward the deal balance. With fewer than two top classes the block's
// own mark decides (a block of the deal, not OUTSIDE_OF_DEAL). Otherwise a block outside the
// deal that is not of an EXCHANGE tranche gives 0; with `pnote` the first top class of combine
// type PNOTE that holds the block gives 1, and one whose subclasses hold it gives 0; finally the
// block counts when the first top class holds it.
int cm_blk_contribute_to_dealbal(cmop deal, const block *b, int32_t pnote);
