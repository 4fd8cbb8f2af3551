// The block XRS group numbers (see parser/derivation/block_xrs_groups.h).
#include "parser/derivation/block_xrs_groups.h"

#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "parser/validation/xrs_block_groups.h"

namespace {

// Bands or pseudo groups from which a block could take an XRS group number.
bool has_xrs_sources(const cmo *deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = deal->v_groups[g];
    if (!gp) continue;
    if (gp->gp_nxrs > 0 || gp->gp_kind == CMO_GROUP_XRS || gp->gp_kind == CMO_GROUP_XRS_WACIO)
      return true;
  }
  return false;
}

} // namespace

void cm_drive_block_xrs_groupno(cmop deal) {
  if (has_xrs_sources(deal)) {
    cm_setup_block_xrs_groupno(deal);
    return;
  }
  // The last rules of the assignment: a block left unsettled (-999), below 1, or whose number
  // is no XRS pseudo group (here none is) gets 0.
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) b->blk_xrs_groupno = 0;
}
