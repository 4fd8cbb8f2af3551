/*
 * Finds which index drives a tranche's coupon and swaps in a proxy where the finished run calls
 * for one. The tranche's block links are searched in order, and the index found then passes
 * through the proxy step, which looks up the deal's index record. Nothing is cached, so the answer
 * follows the run stage and the forecast current at the time of the call.
 */
#include "api/support/index_dependency.h"

#include "api/support/block_info.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr int32_t kNoIndex = -1;
constexpr int32_t kNoIndexYet = -2;
constexpr int32_t kRunComplete = 4;

// The index a floating block's coupon reads: its primary coupon index, else the first of the
// indexes its coupon formula depends on.
int32_t block_index(const block &b) {
  if (b.blk_index >= 0) return b.blk_index;
  return b.blk_nindex_deps > 0 && b.blk_index_deps ? b.blk_index_deps[0] : kNoIndex;
}

} // namespace

int32_t cmoi_best_indexdep(cmop deal, int32_t trno, int32_t *lag) {
  if (lag) *lag = 0;
  if (trno < 0 || trno > deal->items.cmo_ntranches) {
    cm_tranche_errdieno(deal, trno);
    return kNoIndex;
  }
  const trp t = cmo_trancheno_p(deal, trno);
  for (trblk *link = t ? t->t_blocks : nullptr; link; link = link->next) {
    const blkp b = cmo_link_blockp(deal, link);
    if (!b || !b->blk_float) continue;
    if (lag) *lag = cmo_block_index_lag_to_report(deal, b);
    // The search ends at the first floating block even if that block names no index: the result is
    // then -1, but the lag is still that block's.
    return cmo_maybe_change_index_to_proxy(deal, block_index(*b));
  }
  return kNoIndex;
}

int32_t cmo_maybe_change_index_to_proxy(cmop deal, int32_t index) {
  if (index == kNoIndex || index == kNoIndexYet) return index;
  const OCMO *top = cm_thread_get_matriarch_cmop(deal)->ocmop;
  if (!top || top->ocmo_run_stage < kRunComplete) return index;
  const cmo_vindex_info *rec = cm_deal_index_record(deal, index);
  if (!rec || !rec->fc.ix_has_proxy) return index;
  // The deal keeps one forecast entry per index, that of the scenario in force.
  const cmo_index_vector *entry = rec->fc.ix_vect;
  // Only the exact value 1 switches the proxy on; a forecast stored with flag 2 keeps the index
  // itself.
  return entry && entry->iv_proxy_ok == 1 ? rec->fc.ix_proxy.ixp_index : index;
}

const cmo_vindex_info *cm_deal_index_record(cmop deal, int32_t index) {
  if (index > deal->cmo_nindex_info) cm_fill_deal_extended_index_info(deal);
  // Checked again because the list may still be too short after the fill; the highest number
  // itself is valid.
  if (index < 0 || index > deal->cmo_nindex_info || !deal->vindex_info) return nullptr;
  return deal->vindex_info[index];
}
