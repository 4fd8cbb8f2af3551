// Allocation, growth and release of memory blocks and of the bond-data work record, all through
// the deal's allocation context.
#include "deal/memory_blocks.h"

#include "deal/deal_alloc.h"
#include "deal/thread_access.h"

namespace {

// A deal with a vector length of 360 gets 381 doubles per vector. The length is read at call time,
// so cm_alloc_shifted_pool_mbp can change the size by swapping the field.
int32_t entries_for(cmop deal) { return deal->vect_len + CMO_VECT_TAIL; }

// Grows one per-period vector from `old_entries` to `new_entries`; a missing one is made.
void grow(cmop deal, double *&v, int32_t old_entries, int32_t new_entries) {
  if (!v) {
    v = cmo_alloc_vector<double>(deal, new_entries);
    return;
  }
  // Vectors only grow: a shorter target length leaves the longer allocation as it is.
  if (old_entries >= new_entries) return;
  v = static_cast<double *>(orvexsys_realloc(v, old_entries * 8, new_entries * 8, &deal->ctx,
                                             nullptr));
}

void grow_loss(cmop deal, mb_loss *loss, int32_t old_entries, int32_t new_entries) {
  for (double *&v : loss->v) grow(deal, v, old_entries, new_entries);
}

} // namespace

// With is_new set, `block` may be null and only the presence of its loss part is read; none of its
// values are copied. Otherwise `block` itself is grown and `kind` is ignored.
mb *cmomb_alloc_realloc(cmop deal, mb *block, int32_t kind, int is_new) {
  const int32_t entries = entries_for(deal);
  mb *target = block;
  int32_t old_entries = 0;
  if (is_new) {
    target = cmo_alloc_record<mb>(deal);
    if (!target) return nullptr;
    target->kind = kind;
  } else {
    if (!target) return nullptr;
    // A recorded length of 0 means not yet sized, so the tail is not counted: 0 gives 0 entries,
    // while 360 gives 381.
    old_entries = target->vect_len ? target->vect_len + CMO_VECT_TAIL : 0;
  }
  try {
    if (is_new && block && block->loss) target->loss = cmo_alloc_record<mb_loss>(deal);
    for (double *&v : target->v) grow(deal, v, old_entries, entries);
    if (target->loss) grow_loss(deal, target->loss, old_entries, entries);
  } catch (const cmo_jump &) {
    if (is_new) cmo_mb_free_record(deal, &target); // a new block is no one's yet
    throw;
  }
  // The length is stored without the tail, because the next growth adds the tail back.
  target->vect_len = static_cast<int16_t>(deal->vect_len);
  target->nper_cap = static_cast<int16_t>(deal->vect_len);
  return target;
}

void cmomb_alloc_realloc_lossvects(cmop deal, mb *block) {
  if (!block) return;
  // The loss record is attached before its vectors are made, so cmo_mb_free can still reach them
  // if a later allocation jumps out.
  if (!block->loss) block->loss = cmo_alloc_record<mb_loss>(deal);
  if (block->loss) grow_loss(deal, block->loss, 0, entries_for(deal));
}

void cmo_mb_free(cmop deal, mb *block) {
  if (!block) return;
  for (double *&v : block->v) cmo_release(deal, v);
  // The loss vectors go first, since they are reachable only through the loss record.
  if (block->loss) {
    for (double *&v : block->loss->v) cmo_release(deal, v);
    cmo_release(deal, block->loss);
  }
}

void cmo_mb_free_record(cmop deal, mb **slot) {
  if (!slot || !*slot) return;
  cmo_mb_free(deal, *slot);
  cmo_release(deal, *slot);
}

// The block is sized in the top deal's terms: its vector length stands in for the deal's while
// the block is made.
mb *cm_alloc_shifted_pool_mbp(cmop deal) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  const int32_t own = deal->vect_len;
  deal->vect_len = top->vect_len;
  mb *block = nullptr;
  try {
    // The top deal's pool block is the pattern, so the new block gets loss vectors if that one has
    // them.
    block = cmomb_alloc_realloc(deal, top->pool_mbp, CMO_MB_POOL, 1);
  } catch (const cmo_jump &) {
    // Without this, a failed allocation would leave the deal with the top deal's length.
    deal->vect_len = own;
    throw;
  }
  deal->vect_len = own;
  return block;
}

mb *cm_alloc_shifted_pool_mbp_new(cmop deal) { return cm_alloc_shifted_pool_mbp(deal); }

mb *cm_get_shifted_pool_mbp(cmop deal) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  // The slot belongs to the top deal, so deals under the same top share one block.
  if (!top->shifted_pool_mbp) top->shifted_pool_mbp = cm_alloc_shifted_pool_mbp(deal);
  return top->shifted_pool_mbp;
}

mb *cm_get_stltsf_pool_mbp(cmop deal, int32_t i) {
  cmop top = cm_thread_get_matriarch_cmop(deal);
  if (!top->stltsf_pool_mbps)
    top->stltsf_pool_mbps = cmo_alloc_vector<mb *>(deal, CMO_N_STLTSF_POOL_MBPS);
  // Each member is made on its own first use, not together with the table.
  if (!top->stltsf_pool_mbps[i]) top->stltsf_pool_mbps[i] = cm_alloc_shifted_pool_mbp(deal);
  return top->stltsf_pool_mbps[i];
}

cmobd *cmobd_alloc(cmop deal, void *) {
  auto *bd = cmo_alloc_record<cmobd>(deal);
  if (!bd) return nullptr;
  for (double *&v : bd->v) v = cmo_alloc_vector<double>(deal, entries_for(deal));
  bd->vect_len = static_cast<int16_t>(deal->vect_len);
  return bd;
}

// Unlike cmo_mb_free_record, this leaves the slot pointing at the record.
void cmobd_free(cmop deal, cmobd **slot) {
  if (!slot || !*slot) return;
  for (double *&v : (*slot)->v) cmo_release(deal, v);
}
