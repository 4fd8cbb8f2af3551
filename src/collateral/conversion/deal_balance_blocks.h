// Whether a block counts toward the deal balance: the test the deal balance sums, the group
// overcollateralisation and the block-to-tranche mapping ask of every block; and whether it
// counts toward the balance of a note group, which the overcollateralisation asks of the blocks
// whose basis group is a PNOTE, PNOTE_MAIN or PNOTE_TRUST group.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct group;

// 1 when the block counts toward the deal balance. With fewer than two top classes the block's
// own mark decides (a block of the deal, not OUTSIDE_OF_DEAL). Otherwise a block outside the
// deal that is not of an EXCHANGE tranche gives 0; with `pnote` the first top class of combine
// type PNOTE that holds the block gives 1, and one whose subclasses hold it gives 0; finally the
// block counts when the first top class holds it.
int cm_blk_contribute_to_dealbal(cmop deal, const block *b, int32_t pnote);

// 1 when the block counts toward the balance of the note group: the deal's note groups are tied
// to their tranches, it has two top classes or more, and the block (a block of the deal or of
// an EXCHANGE tranche) is held by the first top class of combine type PNOTE whose support-basis
// group is the group. 0 otherwise.
int cm_blk_contribute_to_pnote_bal(cmop deal, const group *g, const block *b);
