// Deal vectors, per-index records and rate curves.
#include "deal/record/deal_vectors.h"

#include <algorithm>
#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/items/definevar.h"
#include "deal/record/environment.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/record/teardown.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

namespace {

// A zero alloc_vect_len means the vectors were never sized, so the count is 0 rather than the bare
// tail. With a length of 480 and the 21 extra entries the result is 501.
int32_t old_entries_of(cmop deal) {
  return deal->alloc_vect_len ? deal->alloc_vect_len + CMO_VECT_TAIL : 0;
}

int32_t new_entries_of(cmop deal) { return deal->vect_len + CMO_VECT_TAIL; }

bool parse_mode(cmop deal) { return deal->thctrl && deal->thctrl->mode == CMOTH_MODE_PARSE; }

// Resizes like orvexsys_realloc, moving the last `tail` bytes of the old vector to the end of the
// new one and zeroing the place they left.
void *realloc_copy_tail(cmop deal, void *v, int32_t old_bytes, int32_t new_bytes, int32_t tail) {
  // Clamping to both block sizes keeps the copies inside short vectors. The callers pass
  // CMO_VECT_TAIL_BYTES, which is also the size of `saved`, so a larger `tail` would need a larger
  // buffer.
  const int32_t t = std::min({tail, old_bytes, new_bytes});
  if (!v || t <= 0) return orvexsys_realloc(v, old_bytes, new_bytes, &deal->ctx, nullptr);
  char saved[CMO_VECT_TAIL_BYTES];
  std::memcpy(saved, static_cast<char *>(v) + old_bytes - t, static_cast<size_t>(t));
  auto *grown = static_cast<char *>(orvexsys_realloc(v, old_bytes, new_bytes, &deal->ctx, nullptr));
  if (!grown) return nullptr;
  // Clearing must come before the copy, because the two places overlap when the vector grows by
  // less than the tail. From 501 to 502 entries the old tail lies at bytes 3880 to 4007 and the
  // new one at 3888 to 4015. With equal sizes the tail is cleared and put back where it was.
  std::memset(grown + old_bytes - t, 0, static_cast<size_t>(t));
  std::memcpy(grown + new_bytes - t, saved, static_cast<size_t>(t));
  return grown;
}

void grow_items(cmop deal, double **items, int32_t n, int32_t old_entries, int32_t new_entries) {
  if (!items) return;
  for (int32_t i = 0; i < n; ++i)
    items[i] = cmo_grow_pervec(deal, items[i], old_entries, new_entries, false);
}

// The list heads of a "STSUM" variable, grown with the lists they hold kept (period 0 holds
// the parse-time sums).
void grow_stsum(cmop deal, definevar *dv, int32_t new_entries) {
  // A vector of heads that is already long enough stays, so the heads never shrink.
  if (dv->vstsum && dv->n_stsum >= new_entries) return;
  auto **heads = cmo_alloc_vector<definevar_stsum_node *>(deal, new_entries);
  // The old heads are still in place here, so a failed allocation loses no list.
  if (!heads) return;
  // Only the head pointers move; the nodes stay where they are. The added periods start as empty
  // lists because the new vector is zero-filled.
  for (int32_t i = 0; dv->vstsum && i < dv->n_stsum; ++i) heads[i] = dv->vstsum[i];
  cmo_release(deal, dv->vstsum);
  dv->vstsum = heads;
  dv->n_stsum = new_entries;
}

// The N ranked vectors of a MIN_N / MAX_N (or ranked OF) variable: values, and keys with an OF
// expression.
void grow_ranked(cmop deal, definevar *dv, int32_t old_entries, int32_t new_entries) {
  if (dv->subkind != CMO_COLLAT_MIN && dv->subkind != CMO_COLLAT_MAX) return;
  if (dv->dv_count < 1) return;
  // The rank count is taken from dv_count at the first sizing only. Later growth walks dv_nrank
  // vectors, the number that was really made, even if dv_count has changed since.
  const bool fresh = dv->dv_nrank == 0;
  if (fresh) dv->dv_nrank = dv->dv_count;
  for (double ***ranked : {&dv->dv_vrank_val, &dv->dv_vrank_key}) {
    // Without a rank expression there are no keys to keep, so that set of vectors is never made.
    if (ranked == &dv->dv_vrank_key && !dv->dv_rank_expr) continue;
    if (!*ranked) *ranked = cmo_alloc_vector<double *>(deal, dv->dv_nrank);
    if (!*ranked) continue;
    const int32_t from = fresh ? 0 : old_entries;
    for (int32_t i = 0; i < dv->dv_nrank; ++i)
      (*ranked)[i] = cmo_grow_pervec(deal, (*ranked)[i], from, new_entries, false);
  }
}

// Absent vectors are made and present ones grown, so equal old and new counts serve for a first
// sizing. Only the values and weights follow the deal's tail flag; ranked and item vectors are
// grown without moving a tail.
void grow_collat(cmop deal, definevar *dv, int32_t old_entries, int32_t new_entries) {
  const bool tail = deal->vect_tail_flag != 0;
  dv->vvals = cmo_grow_pervec(deal, dv->vvals, old_entries, new_entries, tail);
  // The range test relies on the weighted subkinds being numbered consecutively from
  // CMO_COLLAT_WT_BY_PREVBAL to CMO_COLLAT_AVG. A new subkind placed between them would get
  // weights too.
  if (dv->subkind >= CMO_COLLAT_WT_BY_PREVBAL && dv->subkind <= CMO_COLLAT_AVG)
    dv->vweights = cmo_grow_pervec(deal, dv->vweights, old_entries, new_entries, tail);
  else if (dv->subkind == CMO_COLLAT_STSUM)
    grow_stsum(deal, dv, new_entries);
  grow_ranked(deal, dv, old_entries, new_entries);
  if (dv->nitems > 0) {
    grow_items(deal, dv->vitems1, dv->nitems, old_entries, new_entries);
    grow_items(deal, dv->vitems2, dv->nitems, old_entries, new_entries);
  }
}

} // namespace

void cm_size_period_sticky(cmop deal, definevar *dv, int32_t entries) {
  if (dv->vvals && dv->n_period_vals >= entries) return;
  // A grown copy would offer its new zero entries as computed values: the cache is made anew,
  // every entry marked "not computed yet" (it holds only what the run computes again).
  cmo_release(deal, dv->vvals);
  dv->vvals = cmo_alloc_vector<double>(deal, entries);
  // A failed allocation records 0 entries, which skips the loop below and lets the next call try
  // again.
  dv->n_period_vals = dv->vvals ? entries : 0;
  for (int32_t i = 0; i < dv->n_period_vals; ++i) dv->vvals[i] = CMO_PERIOD_STICKY_UNSET;
}

namespace {

void grow_definevar(cmop deal, definevar *dv, int32_t old_entries, int32_t new_entries) {
  switch (dv->kind) {
  case CMO_DEFVAR_COLLAT:
    grow_collat(deal, dv, old_entries, new_entries);
    break;
  case CMO_DEFVAR_DYNAMIC:
    if (dv->subkind == CMO_DYNAMIC_PERIOD_STICKY) cm_size_period_sticky(deal, dv, new_entries);
    break;
  case CMO_DEFVAR_EXPORT:
    // An export vector has a fixed length, so it is made once and does not follow the deal's
    // vector length.
    if (!dv->vvals) dv->vvals = cmo_alloc_vector<double>(deal, CMO_EXPORT_VECT_LEN);
    break;
  default:
    break;
  }
}

// Raises the vector length of master-pool and bond deals to their minimum.
void apply_master_minimum(cmop deal) {
  if (deal->master_kind == 0) return;
  const bool big = deal->master_kind == 1 || deal->master_kind == CMO_MASTER_KIND_BOND;
  // A deal of kind 1 or 6 with length 360 is raised to 1200, one of another nonzero kind to 480. A
  // longer deal keeps its length.
  const int32_t minimum = big ? CMO_BOND_MASTER_MIN_VECT_LEN : CMO_MASTER_MIN_VECT_LEN;
  deal->vect_len = std::max(deal->vect_len, minimum);
}

// A child deal adds loss vectors to the pool block it shares with its top deal, sized by the
// larger of its own and the block's vector length.
void size_child_vects(cmop deal) {
  // In parse mode the pool block is shared between threads. The lock spans both the test for loss
  // vectors and their allocation, so that two child deals cannot both find them missing and make
  // them.
  const bool locked = parse_mode(deal);
  std::mutex *mutex = locked ? deal->thctrl->resource_mutexes[CMOTH_MUTEX_COLLAT_VECTS] : nullptr;
  if (locked) cm_thread_mutex_lock(deal, mutex);
  mb *pool = deal->pool_mbp;
  if (deal->losses_flag && pool && !pool->loss) {
    const int32_t kept = deal->vect_len;
    // The length is raised only for the call. A child of 300 periods with a pool block of 480
    // allocates at 480 and then goes back to 300, the length its own vectors are sized by.
    deal->vect_len = std::max<int32_t>(deal->vect_len, pool->vect_len);
    cmomb_alloc_realloc_lossvects(deal, pool);
    deal->vect_len = kept;
  }
  if (locked) cm_thread_mutex_unlock(deal, mutex);
}

void size_top_vects(cmop deal) {
  // Blocks from an earlier sizing are released first, so their contents do not survive a repeated
  // call. The bond record below is kept if it exists.
  cmo_mb_free_record(deal, &deal->pool_mbp);
  cmo_mb_free_record(deal, &deal->util_mbp);
  deal->pool_mbp = cmo_alloc_record<mb>(deal);
  deal->util_mbp = cmo_alloc_record<mb>(deal);
  deal->pool_mbp->kind = CMO_MB_POOL;
  deal->util_mbp->kind = CMO_MB_UTIL;
  if (deal->master_kind == CMO_MASTER_KIND_BOND && !deal->bdp) deal->bdp = cmobd_alloc(deal, nullptr);
  deal->util_mbp = cmomb_alloc_realloc(deal, deal->util_mbp, CMO_MB_UTIL, 0);
  deal->pool_mbp = cmomb_alloc_realloc(deal, deal->pool_mbp, CMO_MB_POOL, 0);
}

} // namespace

cmoenv *cm_vectors_envp(cmop deal) {
  return deal->thctrl && deal->thctrl->mode != CMOTH_MODE_OFF ? cm_thread_get_cmoenvp(deal)
                                                              : deal->envp;
}

// The result must replace the caller's pointer, since the block may move. An absent vector is made
// at the full new length whatever `old_entries` says; a request for fewer entries returns the
// vector untouched.
double *cmo_grow_pervec(cmop deal, double *v, int32_t old_entries, int32_t new_entries,
                        bool keep_tail) {
  if (!v) return cmo_alloc_vector<double>(deal, new_entries);
  if (old_entries > new_entries) return v;
  const int32_t old_bytes = old_entries * 8;
  const int32_t new_bytes = new_entries * 8;
  if (keep_tail)
    return static_cast<double *>(
        realloc_copy_tail(deal, v, old_bytes, new_bytes, CMO_VECT_TAIL_BYTES));
  return static_cast<double *>(orvexsys_realloc(v, old_bytes, new_bytes, &deal->ctx, nullptr));
}

void cmo_imalloc_vects(cmop deal) {
  if (deal->max_vectsize_declared == 0) deal->max_vectsize_declared = CMO_DEFAULT_MAX_VECTSIZE;
  // The minimum must be applied before the blocks are sized, since they are sized from vect_len.
  apply_master_minimum(deal);
  if (deal->parent)
    size_child_vects(deal);
  else
    size_top_vects(deal);
  // This becomes the old length from which later growth starts, so it is recorded only after the
  // minimum and the sizing.
  deal->alloc_vect_len = deal->vect_len;
  cmo_release(deal, deal->work_word);
  deal->work_word = cmo_alloc_vector<int32_t>(deal, 1);
}

void cm_size_definevar_vects(cmop deal, definevar *dv) {
  if (dv->kind != CMO_DEFVAR_COLLAT || dv->vvals) return;
  // Using the last sized length, not the current vect_len, makes the new vectors match the old
  // count that cmo_imalloc_realloc_addl_vects assumes later. Before the first sizing the count is
  // 0 and nothing is made.
  const int32_t entries = old_entries_of(deal);
  if (entries > 0) grow_collat(deal, dv, entries, entries);
}

// alloc_vect_len is read but not advanced here. It must still hold the length the vectors were
// last sized to, or the old byte counts passed to the reallocation would be wrong.
void cmo_imalloc_realloc_addl_vects(cmop deal) {
  const int32_t old_entries = old_entries_of(deal);
  const int32_t new_entries = new_entries_of(deal);
  for (definevar *dv = deal->definevars; dv; dv = dv->next)
    grow_definevar(deal, dv, old_entries, new_entries);
  if (cmo_collat_sum_vect *cs = deal->collat_sum) {
    // This vector has one entry more than the vector length and no 21-entry tail: 481 entries, or
    // 1924 bytes, for a length of 480.
    const int32_t n = deal->vect_len + 1;
    cs->v = static_cast<int32_t *>(orvexsys_realloc(cs->v, cs->n * 4, n * 4, &deal->ctx, nullptr));
    cs->n = n;
  }
}

void cm_alloc_cmo_vindex_info(cmop deal) {
  cmoenv *env = cm_vectors_envp(deal);
  // `h` is the highest index number, not a count, hence the inclusive loops. With 25 the vector
  // gets 27 entries for 26 records; without an environment it is -1 and no record is made.
  const int32_t h = env ? env->env_nindexes : -1;
  // The old records go before cmo_nindex_info is overwritten below, because the release walks up
  // to the old number.
  cm_free_cmo_vindex_info(deal);
  // Entries are pointers: sized with the pointer's width.
  deal->vindex_info = static_cast<cmo_vindex_info **>(orvexsys_extend_vect(
      nullptr, 0, h + 2, static_cast<int32_t>(sizeof(cmo_vindex_info *)), CMO_VINDEX_START_SIZE,
      &deal->ctx, nullptr));
  deal->cmo_nindex_info = h;
  if (h < 0 || !env->env_vindex_names) return;
  for (int32_t i = 0; i <= h; ++i) deal->vindex_info[i] = cm_make_cmip(deal, env, i);
}

void cm_free_cmo_vindex_info(cmop deal) {
  if (!deal->vindex_info) return;
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) {
    cmo_vindex_info *&rec = deal->vindex_info[i];
    if (!rec) continue;
    // The use record owns the sub-series list. cmi_cur_subname only points into that list, so it
    // is not released separately.
    cm_free_cmi_use(deal, &rec->use);
    cmo_release(deal, rec->fc.ix_missing_msg);
    cmo_release(deal, rec->cmi_note);
    cmo_release(deal, rec->cmi_name);
    cmo_release(deal, rec->cmi_name2);
    cmo_release(deal, rec);
  }
  cmo_release(deal, deal->vindex_info);
}

ratecrv *cmo_alloc_ratecrvp(cmop deal, cmoenv *list, int32_t n) {
  auto *curve = cmo_alloc_record<ratecrv>(deal);
  if (!curve) return nullptr;
  try {
    curve->terms = cmo_alloc_vector<double>(deal, n + 1);
    curve->indexes = cmo_alloc_vector<int32_t>(deal, n + 1);
    curve->capacity = n + 1;
    // Once appended, the curve belongs to the environment, which releases it in cmo_free_cmoenvp.
    // Appending comes last, so an error raised earlier cannot leave a released curve in the list.
    if (list) cmo_append_ratecrvp(deal, list, curve);
  } catch (const cmo_jump &) {
    cmo_free_ratecrvp(deal, &curve); // not yet anyone else's: released before the error goes on
    throw;
  }
  return curve;
}

// The list starts with 21 slots and grows by 21 at a time, so no deal set-up or DEFINE
// RATE_CURVE ever writes past its end.
void cmo_append_ratecrvp(cmop deal, cmoenv *list, ratecrv *curve) {
  if (list->n_ratecrvs >= list->ratecrvs_capacity) {
    // A reduced environment starts with no list and capacity 0, so its first append makes 21
    // slots; a full list of 21 grows to 42.
    const int32_t grown = list->ratecrvs_capacity + CMO_ENV_RATECRV_SLOTS;
    const auto width = static_cast<int32_t>(sizeof(ratecrv *));
    auto *v = static_cast<ratecrv **>(orvexsys_realloc(
        list->ratecrvs, list->ratecrvs_capacity * width, grown * width, cmo_ctx(deal), nullptr));
    if (!v) return;
    list->ratecrvs = v;
    list->ratecrvs_capacity = grown;
  }
  list->ratecrvs[list->n_ratecrvs++] = curve;
}

// Only the given variable is nulled. A curve held in an environment's list must be released
// through its list slot, or the list would keep a dangling pointer and release it again.
void cmo_free_ratecrvp(cmop deal, ratecrv **slot) {
  if (!slot || !*slot) return;
  cmo_release(deal, (*slot)->name);
  cmo_release(deal, (*slot)->terms);
  cmo_release(deal, (*slot)->indexes);
  cmo_release(deal, *slot);
}
