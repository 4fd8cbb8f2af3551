// A block's unrealized writedown: the part of its balance its credit support no longer covers
// (a negative support amount, scaled to the block and capped at its balance net of PIK), with
// its change since the latest update file or period by period; the writedowns of classes and
// combine classes from their blocks; and the writedowns carried through exchanges.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credit_support.h"
#include "deal/record/deal.h"

// Modes of the credit-support computation that steer the writedowns: 1 the original one, 4 the
// one as of the latest update file.
enum : int32_t {
  CMO_UWD_MODE_ORIGINAL = 1,
  CMO_UWD_MODE_LATEST = 4,
};

// Records a new unrealized writedown amount of the block: in the run's first two periods its
// change is measured against the latest update file's amount (none for a block fully insured
// as of then), later it accumulates period by period; a change within 5e-05 of zero is 0. The
// reported change adds the period's writedown net of `pik`.
void cm_update_blk_unrealized_writedown(cmop deal, blkp block, double amount, double pik);

// Measures the unrealized writedown of a block that carries them from its own credit-support
// record R and its group-directed record G (NULL none): minus the support where it is negative,
// at most the block's balance net of its PIK amount. A block in a class takes its class's share
// of the support through the class's pro-rata scale factor.
void calc_unrealized_writedown(cmop deal, blkp block, const cmo_credsupp *R, const cmo_credsupp *G,
                               int32_t mode, int32_t ocy_applied, double ocy_amount);

// The block pass's hand-off for a block that carries unrealized writedowns: when the last full
// credit-support run (`credsupp_per`) was before this period, or in the run's first two
// periods, its changes start again from 0; a block whose class a combine class combines takes
// no writedown of its own (the combine class spreads one over its blocks), any other block is
// measured from its records.
void cm_handoff_unrealized_writedown(cmop deal, blkp block, const cmo_credsupp *R,
                                     const cmo_credsupp *G, int32_t mode, int32_t ocy_applied,
                                     double ocy_amount, int32_t credsupp_per);

// The class's unrealized writedown from its blocks (`which` 0 their own, 1 their group-directed
// ones), each by its class share; a class with subclasses sums its subclasses'.
double cm_get_class_auw(cmop deal, const cmo_class *c, int32_t which);

// A COMBINE_CLASSES class writes its combined classes' writedowns down on its own blocks.
void cm_calc_combine_class_unrealized_writedown(cmop deal, cmo_class *c);

// After the blocks' pass: the combine classes under the class-tree roots after the first spread
// their writedowns; in the latest-update mode every block keeps its amounts as the latest ones;
// the result tranches of every exchange but REFI take their components' writedowns by their
// balances.
void cm_finish_unrealized_writedowns(cmop deal, int32_t mode);
