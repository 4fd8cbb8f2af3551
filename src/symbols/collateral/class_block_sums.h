// Sums of one block amount over a class's member blocks, as the block functions applied to a
// class, the payment rules and the block-to-tranche mapping ask for them.
#pragma once

#include <cstdint>
#include <functional>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/record/deal.h"

// Whether a member block counts in class sums: blocks of pseudo tranches count only when their
// tranche is an EXCHANGE tranche.
inline bool cm_blk_counts_in_class_sums(const block *b) {
  return !b->blk_pseudo || b->blk_tr_kind == CMO_TK_EXCHANGE;
}

// The value of one block (a double member of the block record, or a callable on the block)
// summed over the class's member blocks that count in class sums, in order, each times its share
// in the class (1.0: the class record keeps no block shares). `honour` asks that blocks switched
// out of class sums be left out; the block record has no such switch, so no block is. 0 for a
// class without member blocks. Inline: formulas evaluate class sums on every call.
template <typename Value>
double cm_class_sum_blks2(cmop, const cmo_class *c, Value value, int32_t /*honour*/) {
  double sum = 0.0;
  for (int32_t k = 0; k < c->class_nblocks && c->class_vblocks; ++k) {
    const block *b = c->class_vblocks[k];
    if (cm_blk_counts_in_class_sums(b)) sum += std::invoke(value, b);
  }
  return sum;
}
