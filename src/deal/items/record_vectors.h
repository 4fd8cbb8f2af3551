// The vectors that map a number to a deal item (tranches, blocks, classes, schedules), built or
// rebuilt after declarations change; readers use a vector when it exists and covers the
// number, and the list look-ups otherwise. Also the common collateral group of a tranche's
// blocks, which needs the block records of the tranche's links.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "deal/record/deal.h"

// ---- Tranches and blocks ----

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

// ---- Classes ----

extern const char CMO_MSG_AUTO_TREE_NO_SUB[];
extern const char CMO_MSG_CLASS_NOT_FILLED[]; // position from 1

// Builds the class vector (class count + 2 slots, filled from slot 1 in list order) unless the
// one there was built for the current class count. With `default_tree` set and no class
// declared, first builds the automatic tree: SENIOR over the senior blocks, SUB over one-block
// ground classes of the subordinate blocks, ROOT over the two (or the one that exists); a deal
// with neither kind of block gets no vector. A class never declared (an explicit-number
// placeholder) is the fatal "Explicit Class not filled #%d".
void make_vclasses(cmop deal, int default_tree);

// Writes to `out` the numbers of the notional blocks that depend on the block (NOTIONAL WITH
// TRANCHE of its one-block tranche, NOTIONAL WITH BLOCK of the block) and returns their count;
// `out` holds one entry per block of the deal.
int32_t find_ntl_dep_blocks(cmop deal, blkp block, int32_t *out);

// Creates a ground class named by the block's printable name holding that block, and appends
// the class's name to `names`.
void add_sub_groundclass(cmop deal, blkp block, std::vector<std::string> &names);

// ---- Schedules ----

// The schedule vector: any old vector released, then one of the schedule count + 1 slots filled
// from slot 1 with the schedules in list order (slot 0 stays empty). Rebuilt on every call.
void make_vschedules(cmop deal);
