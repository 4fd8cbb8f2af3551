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

// Walking the address of each link lets an empty list and a non-empty one take the same path: the
// final store fills either the list head or the last block's blk_next. The record is linked and
// counted only once allocated, so a failed allocation leaves the deal's list and count unchanged.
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

// Stage and coupon point into the block itself, so later changes to the base stage show through
// them. The business-day pointer and the frequency are copies taken now: replacing stage_busday or
// changing stage_freq requires another call.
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
  // Must follow the stage_freq copy, since blk_cur_freq takes its value here. The target keeps its
  // own business-day record.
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
    // With cmo_ntranches 3, the links run 1 to 2 to 3 to head, so that count must be final before
    // this runs.
    t->t_rnext = t->t_trno == deal->items.cmo_ntranches ? head : t->t_next;
    if (t->t_trno == 1) deal->items.cmo_first_trp = t;
  }
}

trp trp_from_blockno(cmop deal, int32_t blockno, int32_t fail, int32_t *position, int32_t,
                     int32_t) {
  const cmo_items &it = deal->items;
  // The vector is indexed by block number itself, so entry 0 is never read. An entry that is
  // missing, mismatched or not yet tied to a tranche falls through to the list scan.
  if (blockno > 0 && blockno <= it.cmo_nblkp_vect && it.cmo_blkp_vect) {
    const blkp b = it.cmo_blkp_vect[blockno];
    if (b && b->blk_no == blockno && b->blk_trp && b->blk_tr_pos > 0) {
      if (position) *position = b->blk_tr_pos;
      return b->blk_trp;
    }
  }
  for (trp t = it.cmo_trp_list; t; t = t->t_next) {
    // Positions restart at 1 for each tranche.
    int32_t k = 1;
    for (const trblk *link = t->t_blocks; link; link = link->next, ++k) {
      if (link->blk_no != blockno) continue;
      if (position) *position = k;
      return t;
    }
  }
  if (fail) cm_errdieno(deal, "TRP_FROM_BLOCKNO: no tranche for block#", blockno);
  return nullptr;
}

int32_t cm_sprintf_block_name(cmop deal, int32_t blockno, char *buffer, int32_t size) {
  if (size <= 0) return 0;
  int32_t k = 0;
  // Passing 0 for fail keeps an unlinked block from raising the fatal error, so it can still be
  // named.
  const trp t = trp_from_blockno(deal, blockno, 0, &k);
  int n = 0;
  if (!t) n = std::snprintf(buffer, static_cast<size_t>(size), "Block %d", blockno);
  else if (t->t_nblocks <= 1) n = std::snprintf(buffer, static_cast<size_t>(size), "%s", cm_longname(&t->t_name));
  else n = std::snprintf(buffer, static_cast<size_t>(size), "%s#%d", cm_longname(&t->t_name), k);
  // snprintf counts what it would have written; the buffer holds at most size - 1 of them.
  return n < 0 ? 0 : n < size ? n : size - 1;
}

std::string dbgname_from_blockno(cmop deal, int32_t blockno) {
  // Names beyond 299 characters are cut, leaving room for the terminator.
  char buffer[CMO_BLOCK_NAME_SIZE];
  cm_sprintf_block_name(deal, blockno, buffer, CMO_BLOCK_NAME_SIZE);
  return buffer;
}
