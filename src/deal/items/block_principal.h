// Whether a block pays principal: the blocks of an ordinary tranche do; those of pseudo,
// exchange and symbol-variable tranches and of the other items' pseudo tranches do not, nor do
// a hedge's own blocks (its legs' and its balance block), which belong to no tranche of their
// own and so keep the ordinary tranche kind. Two more blocks keep the ordinary kind of a new
// block while standing for no bond: the block of an IRR's pseudo tranche (made from the IRR's
// own block) and the block that DEFINE PSEUDO_TRANCHE CLASS gives a class.
#pragma once

#include "deal/items/blocks.h"
#include "deal/items/classes.h"

inline bool cm_blk_pays_principal(const block *b) {
  if (b->blk_tr_kind != CMO_TK_ORDINARY || b->blk_pseudo || b->blk_pseudo_kind != 0) return false;
  if (b->blk_trp && b->blk_trp->t_kind == CMO_TK_IRR) return false;
  return !(b->blk_classp && b->blk_classp->class_pseudo_blkp == b);
}
