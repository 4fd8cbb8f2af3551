// Block and tranche records: creation, current stage, basic clock copy, the tranche ring and
// block names.
#include "deal/items/block_records.h"

#include <cstdio>

#include "deal/errors/errdie.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

namespace {

constexpr const char *kNoBlocksMsg = "No blocks yet declared";

} // namespace

blkp cmo_append_block(cmop deal) {
  blkp *tail = &deal->items.cmo_blkp_list;
  while (*tail) tail = &(*tail)->blk_next;
  blkp b = cmo_alloc_record<block>(deal);
  if (!b) return nullptr;
  *tail = b;
  ++deal->items.cmo_nblocks;
  cm_init_current_stagep(deal, b);
  return b;
}

void cm_init_current_stagep(cmop, blkp b) {
  b->blk_cur_stage = &b->blk_base_stage;
  b->blk_cur_cpn = &b->blk_base_stage.stage_coupon;
  b->blk_cur_busday = b->blk_base_stage.stage_busday.get();
  b->blk_cur_freq = b->blk_base_stage.stage_freq;
}

void copy_basic_block_info(cmop deal, blkp target, blkp source) {
  if (!source) source = deal->items.cmo_blkp_list;
  if (!source) {
    cm_errdie(deal, 0, nullptr, kNoBlocksMsg, "", "");
    return;
  }
  target->blk_base_stage.stage_freq = source->blk_base_stage.stage_freq;
  cm_init_current_stagep(deal, target);
  target->blk_reset_freq = target->blk_base_stage.stage_freq;
  target->blk_delay = source->blk_delay;
  target->blk_dated_date = source->blk_dated_date;
  target->blk_last_intpay_date = source->blk_last_intpay_date;
  target->blk_base_stage.stage_nextpay = source->blk_base_stage.stage_nextpay;
  target->blk_base_stage.stage_payday = source->blk_base_stage.stage_payday;
  target->blk_intbal_delay = source->blk_intbal_delay;
  target->blk_settle_date = source->blk_settle_date;
}

void cm_make_rtranches(cmop deal) {
  trp head = deal->items.cmo_trp_list;
  deal->items.cmo_first_trp = nullptr;
  for (trp t = head; t; t = t->t_next) {
    if (t->t_trno <= 0) continue;
    t->t_rnext = t->t_trno == deal->items.cmo_ntranches ? head : t->t_next;
    if (t->t_trno == 1) deal->items.cmo_first_trp = t;
  }
}

trp trp_from_blockno(cmop deal, int32_t blockno, int32_t, int32_t *, int32_t, int32_t) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    for (const trblk *link = t->t_blocks; link; link = link->next)
      if (link->blk_no == blockno) return t;
  return nullptr;
}

void cm_sprintf_block_name(cmop deal, int32_t blockno, char *buffer) {
  const trp t = trp_from_blockno(deal, blockno);
  if (!t) {
    std::snprintf(buffer, CMO_BLOCK_NAME_SIZE, "Block %d", blockno);
    return;
  }
  const char *name = cm_longname(&t->t_name);
  if (t->t_nblocks <= 1) {
    std::snprintf(buffer, CMO_BLOCK_NAME_SIZE, "%.280s", name);
    return;
  }
  int32_t k = 1;
  for (const trblk *link = t->t_blocks; link && link->blk_no != blockno; link = link->next) ++k;
  std::snprintf(buffer, CMO_BLOCK_NAME_SIZE, "%.280s#%d", name, k);
}

std::string dbgname_from_blockno(cmop deal, int32_t blockno) {
  char buffer[CMO_BLOCK_NAME_SIZE];
  cm_sprintf_block_name(deal, blockno, buffer);
  return buffer;
}
