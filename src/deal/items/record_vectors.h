// Number-to-record vectors of a deal: its tranches and blocks are linked lists in declaration
// order, and these vectors map a number to the record for fast look-ups. They are built after
// the declarations (and rebuilt when the count changed); readers fall back to the list look-ups
// where a vector does not exist or does not cover the number. Also the common collateral group
// of a tranche's blocks, which needs the block records of the tranche's links.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The tranche vector: tranche count + 1 entries, entry k the k-th tranche of the list from the
// residual at 0. Nothing is done when it exists for the present tranche count.
void make_vtranches(cmop deal);

// The block vector: block count + 1 entries, entry k the k-th block of the list from 1 (entry 0
// empty); a vector made for another count is made again. Then every tranche's block links that
// have no block record get it, by number; a number outside 1 to the block count raises
// "Bad block# %d ".
void make_vblocks(cmop deal);

// The block of a tranche's link: its record, else the block of its number (kept in the link),
// through the block vector below its bound, else the list; a number outside 1 to the block
// count raises "Bad block# %d " (NULL when the error comes back).
blkp cmo_link_blockp(cmop deal, trblk *link);

// The common collateral group of the tranche's blocks: 0 for a tranche without blocks, -999
// when its blocks lie in different groups. A tranche number outside 0 to the tranche count
// raises "Bad tranche# %d "; links without a block record are resolved as make_vblocks does.
// 0 when an error trap takes the error.
int32_t cm_tranche_groupno(cmop deal, int32_t trno);
