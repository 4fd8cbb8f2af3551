// Whether a block pays principal: the blocks of an ordinary tranche do; those of pseudo,
// exchange and symbol-variable tranches and of the other items' pseudo tranches do not, nor do
// a hedge's own blocks (its legs' and its balance block), which belong to no tranche of their
// own and so keep the ordinary tranche kind.
#pragma once

#include "deal/items/blocks.h"

inline bool cm_blk_pays_principal(const block *b) {
  return b->blk_tr_kind == CMO_TK_ORDINARY && !b->blk_pseudo && b->blk_pseudo_kind == 0;
}
