// Sums of one block amount over a class's member blocks (see symbols/collateral/class_block_sums.h).
#include "symbols/collateral/class_block_sums.h"

double cm_class_sum_blks2(cmop, const cmo_class *c, double block::*amount, int32_t) {
  double sum = 0.0;
  for (int32_t k = 0; k < c->class_nblocks && c->class_vblocks; ++k) {
    const block *b = c->class_vblocks[k];
    if (b->blk_pseudo && b->blk_tr_kind != CMO_TK_EXCHANGE) continue;
    sum += b->*amount;
  }
  return sum;
}
