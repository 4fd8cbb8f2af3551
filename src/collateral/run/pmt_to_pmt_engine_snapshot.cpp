// The snapshots' copies of the payment-by-payment pool engines (see
// collateral/run/pmt_to_pmt_engine_snapshot.h).
#include "collateral/run/pmt_to_pmt_engine_snapshot.h"

#include <cstdint>

#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/snapshots.h"

// One pool's engine state at the freeze: a deep copy of its block (NULL when the pool had none
// yet), its end period, and a re-securitised pool's share of its child tranche, which the period
// after the freeze opens at.
struct cmcpy_engine_copy {
  mb *block = nullptr;
  int32_t end_per = -1;
  double prev_frac = 0.0;
};

namespace {

// `dst` becomes a copy of `src`, reusing its room; a missing source empties it.
void copy_block(cmop deal, mb *&dst, const mb *src) {
  if (src)
    dst = cm_cpymalloc_mbp(deal, dst, src);
  else
    cmo_mb_free_record(deal, &dst);
}

cmcpy_engine_copy *freeze_engine(cmop deal, const pool *pip, cmcpy_engine_copy *copy) {
  if (!copy) copy = cmo_alloc_record<cmcpy_engine_copy>(deal);
  const cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
  copy_block(deal, copy->block, e.block);
  copy->end_per = e.end_per;
  copy->prev_frac = e.prev_frac;
  return copy;
}

void thaw_engine(cmop deal, const pool *pip, const cmcpy_engine_copy *copy) {
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
  copy_block(deal, e.block, copy->block);
  e.end_per = copy->end_per;
  e.prev_frac = copy->prev_frac;
}

void release_engine(cmop deal, cmcpy_engine_copy **copy) {
  if (!*copy) return;
  cmo_mb_free_record(deal, &(*copy)->block);
  cmo_free_record(deal, *copy);
}

constexpr cmcpy_engine_hooks kHooks = {freeze_engine, thaw_engine, release_engine,
                                        cm_release_pmt2pmt_engine};

} // namespace

void cm_install_pmt2pmt_engine_snapshots() { cmcpy_set_engine_hooks(&kHooks); }
