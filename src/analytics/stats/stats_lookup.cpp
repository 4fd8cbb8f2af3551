/*
 * Resolves a tranche number by walking the deal's tranche list, and a tranche's first block
 * through its block link. Negative tranche numbers and missing blocks give null without an error,
 * while other bad numbers are reported first, so callers still have to test the result.
 */
#include "analytics/stats/stats_lookup.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"

trp cm_stats_tranche(cmop deal, int32_t trno) {
  if (trno < 0) return nullptr;
  if (trno > deal->items.cmo_ntranches) {
    cm_tranche_errdieno(deal, trno);
    return nullptr;
  }
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  cm_tranche_errdieno(deal, trno);
  return nullptr;
}

blkp cm_stats_first_block(cmop deal, trp t) {
  if (!t || !t->t_blocks) return nullptr;
  const trblk *link = t->t_blocks;
  if (link->blk_no < 1 || link->blk_no > deal->items.cmo_nblocks) {
    cm_block_errdieno(deal, link->blk_no);
    return nullptr;
  }
  return link->blk ? link->blk : cmo_blockno_p(deal, link->blk_no);
}

int32_t cm_stats_block_has_stages(const block *b) {
  return b && b->blk_base_stage.stage_next ? 1 : 0;
}
