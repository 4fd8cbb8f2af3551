// Number-to-record vectors of the tranches and blocks, and the common group of a tranche.
#include "deal/items/record_vectors.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

namespace {

// The block of a link's number, through the block vector below its bound, else the list; NULL
// (after "Bad block# %d ") for a number that is no block.
blkp link_block(cmop deal, int32_t no) {
  const cmo_items &it = deal->items;
  if (no < 1 || no > it.cmo_nblocks) {
    cm_block_errdieno(deal, no);
    return nullptr;
  }
  if (it.cmo_blkp_vect && no < it.cmo_nblkp_vect) return it.cmo_blkp_vect[no];
  return cmo_blockno_p(deal, no);
}

// The tranche of that number, through the tranche vector when it covers the number.
trp tranche_at(cmop deal, int32_t trno) {
  const cmo_items &it = deal->items;
  if (it.cmo_vtranches && trno <= it.cmo_nvtranches) return it.cmo_vtranches[trno];
  return cmo_trancheno_p(deal, trno);
}

} // namespace

blkp cmo_link_blockp(cmop deal, trblk *link) {
  if (!link->blk) link->blk = link_block(deal, link->blk_no);
  return link->blk;
}

void make_vtranches(cmop deal) {
  cmo_items &it = deal->items;
  if (it.cmo_vtranches && it.cmo_nvtranches == it.cmo_ntranches) return;
  cmo_release(deal, it.cmo_vtranches);
  it.cmo_vtranches = cmo_alloc_vector<trp>(deal, it.cmo_ntranches + 1);
  if (!it.cmo_vtranches) return;
  it.cmo_nvtranches = it.cmo_ntranches;
  int32_t k = 0;
  for (trp t = it.cmo_trp_list; t && k <= it.cmo_ntranches; t = t->t_next) it.cmo_vtranches[k++] = t;
}

void make_vblocks(cmop deal) {
  cmo_items &it = deal->items;
  if (it.cmo_blkp_vect && it.cmo_nblkp_vect != it.cmo_nblocks) {
    cmo_release(deal, it.cmo_blkp_vect);
    it.cmo_nblkp_vect = 0;
  }
  if (!it.cmo_blkp_vect) {
    it.cmo_blkp_vect = cmo_alloc_vector<blkp>(deal, it.cmo_nblocks + 1);
    if (!it.cmo_blkp_vect) return;
    it.cmo_nblkp_vect = it.cmo_nblocks;
    int32_t k = 1;
    for (blkp b = it.cmo_blkp_list; b && k <= it.cmo_nblocks; b = b->blk_next)
      it.cmo_blkp_vect[k++] = b;
  }
  for (trp t = it.cmo_trp_list; t; t = t->t_next)
    for (trblk *link = t->t_blocks; link; link = link->next) cmo_link_blockp(deal, link);
}

int32_t cm_tranche_groupno(cmop deal, int32_t trno) {
  if (trno < 0 || trno > deal->items.cmo_ntranches) {
    cm_tranche_errdieno(deal, trno);
    return 0;
  }
  const trp t = tranche_at(deal, trno);
  if (!t) return 0;
  int32_t ref = -1;
  for (trblk *link = t->t_blocks; link; link = link->next) {
    const blkp b = cmo_link_blockp(deal, link);
    if (!b) return 0;
    if (ref < 0) ref = b->blk_groupno;
    else if (b->blk_groupno != ref) return -999;
  }
  return ref >= 0 ? ref : 0;
}
