// Balance sums over the deal's blocks.
#include "deal/items/block_balances.h"

#include "deal/items/block_principal.h"
#include "deal/items/lookups.h"

namespace {

// Whether the XRS filter keeps a block of that XRS number (-1 PO, -2 IO, n XRS n, 0 none).
bool xrs_keeps(int32_t filter, int8_t xrs) {
  switch (filter) {
  case CMO_XRS_ALL: return true;
  case CMO_XRS_PO: return xrs == -1;
  case CMO_XRS_NOT_STRIP: return xrs != -1 && xrs != 1 && xrs != -2;
  case CMO_XRS_IO: return xrs == -2;
  default: return false;
  }
}

double block_balance(const block *b, int32_t kind) {
  switch (kind) {
  case CMO_BLKBAL_ORIGINAL: return b->blk_pbbr_list ? b->blk_pbbr_list->pbbr_balance : b->blk_origbal;
  case CMO_BLKBAL_SETTLEMENT: return b->blk_settle_bal;
  default: return b->blk_curbal;
  }
}

// The one walk of both sums; `bonds_only` keeps only the blocks that pay principal.
double sum_blkbal(cmop deal, int32_t kind, int32_t groupno, int32_t xrs_filter, bool bonds_only) {
  double sum = 0.0;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (b->blk_pseudo || (b->blk_flags & 1)) continue;
    if (bonds_only && !cm_blk_pays_principal(b)) continue;
    if (groupno > 0 && !cm_block_is_in_group(deal, b, groupno)) continue;
    if (!xrs_keeps(xrs_filter, b->blk_xrs_strip)) continue;
    sum += block_balance(b, kind);
  }
  return sum;
}

} // namespace

double cm_get_blkbal(cmop deal, int32_t kind, int32_t groupno, int32_t xrs_filter) {
  return sum_blkbal(deal, kind, groupno, xrs_filter, false);
}

double cm_get_bond_blkbal(cmop deal, int32_t kind, int32_t groupno, int32_t xrs_filter) {
  return sum_blkbal(deal, kind, groupno, xrs_filter, true);
}
