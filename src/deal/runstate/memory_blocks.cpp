// Allocation, growth, copying and release of memory blocks, all through the deal's allocation
// context. The deal's `vect_len` is the maximum cash-flow vector size of new and grown blocks
// (max_cf_vectsize) and `alloc_vect_len` the size the vectors were last set up for
// (prev_cf_vectsize); growth sets the latter to a block's old size while it grows the block.
#include "deal/runstate/memory_blocks.h"

#include <algorithm>
#include <cstring>

#include "deal/runstate/assumptions.h"
#include "deal/record/deal_alloc.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/items/group_record.h"
#include "collateral/calculator/block_defaults.h"
#include "deal/input/temp_buffers.h"
#include "deal/threads/thread_access.h"

// Position i in this list is slot i of mb_vaddl and bit i of mb_addlvect_mask, and the code found
// there indexes select_ocmot_vectors. Slot 2, for instance, is code 133 and mask bit 4. Reordering
// the codes would change what the slots of existing blocks mean.
const int32_t ocmo_addlvect_ocmotv_list[CMO_MB_NADDLVECTS + 1] = {131, 132, 133, 134, 135,
                                                                   136, 137, 138, 139, 140, -1};

// Copying and freeing walk this table, so a row ties a vector to both. It covers the 22 loss-set
// vectors and the 19 that mb declares itself. The last column is what keeps_history returns: the
// coupon and rate rows and the accrued days have 0, so their history entries are not moved when
// they grow.
const mb_vect_row cmo_mb_vects[CMO_MB_NVECTS] = {
    {&mb::mb_vcoupon, "mb_vcoupon", 0},
    {&mb::mb_vcoupon_premod, "mb_vcoupon_premod", 0},
    {&mb::mb_vservrate, "mb_vservrate", 0},
    {&mb::mb_vrate_aux, "mb_vrate_aux", 0},
    {&mb::mb_vindexrate, "mb_vindexrate", 0},
    {&mb::mb_vbalance, "mb_vbalance", 1},
    {&mb::mb_vnotional, "mb_vnotional", 1},
    {&mb::mb_vprincipal, "mb_vprincipal", 1},
    {&mb::mb_vinterest, "mb_vinterest", 1},
    {&mb::mb_vcashflow, "mb_vcashflow", 1},
    {&mb::mb_vschedprincipal, "mb_vschedprincipal", 1},
    {&mb::mb_vballoon, "mb_vballoon", 1},
    {&mb::mb_voptimalinterest, "mb_voptimalinterest", 1},
    {&mb::mb_voptimalinterest_premod, "mb_voptimalinterest_premod", 1},
    {&mb::mb_vlossinterest, "mb_vlossinterest", 1},
    {&mb::mb_vnsintshort, "mb_vnsintshort", 1},
    {&mb::mb_vintrecov, "mb_vintrecov", 1},
    {&mb::mb_vlossprincipal, "mb_vlossprincipal", 1},
    {&mb::mb_vrecovprincipal, "mb_vrecovprincipal", 1},
    {&mb::mb_vprepaypenalty, "mb_vprepaypenalty", 1},
    {&mb::mb_vprepaypenalty_points, "mb_vprepaypenalty_points", 1},
    {&mb::mb_vperforming_bal, "mb_vperforming_bal", 1},
    {&mb::mb_vdefbal_unrecov, "mb_vdefbal_unrecov", 1},
    {&mb::mb_vdeferint, "mb_vdeferint", 1},
    {&mb::mb_vdefintbal, "mb_vdefintbal", 1},
    {&mb::mb_vdraws, "mb_vdraws", 1},
    {&mb::mb_vpikcurbal, "mb_vpikcurbal", 1},
    {&mb::mb_vpikdefbal, "mb_vpikdefbal", 1},
    {&mb::mb_vpikcurpmt, "mb_vpikcurpmt", 1},
    {&mb::mb_vpikcuramt, "mb_vpikcuramt", 1},
    {&mb::mb_vservfeeamt, "mb_vservfeeamt", 1},
    {&mb::mb_vdefaultamt, "mb_vdefaultamt", 1},
    {&mb::mb_vaccrued_unpaid_int, "mb_vaccrued_unpaid_int", 1},
    {&mb::mb_vdays_accrued, "mb_vdays_accrued", 0},
    {&mb::mb_vunrealized_writedownaccum, "mb_vunrealized_writedownaccum", 1},
    {&mb::mb_vimplied_writedown, "mb_vimplied_writedown", 1},
    {&mb::mb_vcds_notional_bal, "mb_vcds_notional_bal", 1},
    {&mb::mb_vcds_notional_amort, "mb_vcds_notional_amort", 1},
    {&mb::mb_vcouponcapshort, "mb_vcouponcapshort", 1},
    {&mb::mb_vpaybackcpcapshort, "mb_vpaybackcpcapshort", 1},
    {&mb::mb_vrec_prevloss, "mb_vrec_prevloss", 1},
};

namespace {

constexpr const char *kBadTypeMsg = "CMOMB_ALLOC:  CMOMB_ALLOC_# ?";
constexpr const char *kNoSourceMsg = "CM_CPYMALLOC_MBP:  old_mbp is NULL ";
// Smallest period count for temporary blocks, applied before cmo_temp_mb_alloc adds its margin of
// 21.
constexpr int32_t kTempMinVectsize = 1200;

bool keeps_history(double *mb::*field) {
  for (const mb_vect_row &row : cmo_mb_vects)
    if (row.field == field) return row.history != 0;
  return true; // loss-set and additional vectors keep it
}

double *alloc_doubles(cmop deal, int32_t entries) { return cmo_alloc_vector<double>(deal, entries); }

// The loan calculator's pending-liquidation vectors of forborne defaults: the defaulted
// forbearance of each part and its recovery, held at the period that liquidates them. A
// loan-level model may switch forbearance on only once the run is under way, so every block
// the calculator runs on (types 0 and 1) carries them from its allocation.
constexpr double *mb::*kForbPending[] = {&mb::mb_vforb_pend, &mb::mb_vdeferbal,
                                         &mb::mb_vintshortfall};

} // namespace

void cmo_size_vect(cmop deal, double *&v, bool history) {
  const int32_t n = deal->vect_len + CMO_VECT_TAIL;
  // An old length of 0 stands for a block that had no size yet, so no tail is added and the old
  // size is 0 entries. With vect_len 360 and alloc_vect_len 120, n is 381 and o is 141.
  const int32_t o = deal->alloc_vect_len ? deal->alloc_vect_len + CMO_VECT_TAIL : 0;
  // A missing vector is allocated at the full new size whatever the old length says. This lets one
  // call both grow the present vectors and fill in the absent ones.
  if (!v) {
    v = alloc_doubles(deal, n);
    return;
  }
  // size_block relies on this test: it sets the old length one above the new one to have present
  // vectors left alone.
  if (o > n) return;
  if (deal->run.cmo_collat_cf_restored && history)
    v = static_cast<double *>(cmo_realloc_vect_copy_tail(deal, v, o * 8, n * 8, CMO_MB_HIST_BYTES));
  else
    v = static_cast<double *>(orvexsys_realloc(v, o * 8, n * 8, &deal->ctx, nullptr));
}

namespace {

void grow_field(cmop deal, mb *block, double *mb::*field) {
  cmo_size_vect(deal, block->*field, keeps_history(field));
}

bool is_child(cmop deal) { return deal->parent != nullptr; }

// The vectors of the allocation; `passed` is the block given by the caller
// (the template in shape mode), whose vectors keep switched vectors on.
void alloc_vectors(cmop deal, mb *block, const mb *passed, int32_t type) {
  // Tells whether the caller's block already has an optional vector. For growth in place that is
  // the block itself, so a vector it once received keeps growing with it even after the run option
  // that asked for it is off.
  auto has = [passed](double *mb::*field) { return passed && passed->*field; };
  const bool premod = deal->run.use_unmodified_coupon_for_optint != 0;
  bool full = false;
  // Stand-alone and pool blocks get the optional calculator vectors unconditionally; a group block
  // gets them only when a run option or the passed block calls for them.
  if (type == CMO_MB_STANDALONE || type == CMO_MB_POOL) {
    grow_field(deal, block, &mb::mb_vindexrate);
    grow_field(deal, block, &mb::mb_vrec_prevloss);
    for (double *mb::*field : kForbPending) grow_field(deal, block, field);
    full = true;
  }
  // Utility blocks skip this whole part, including the loss set and the additional vectors.
  if (type <= CMO_MB_GROUP) {
    const cmop top = cm_thread_get_matriarch_cmop(deal);
    grow_field(deal, block, &mb::mb_vcoupon);
    if (full || premod || has(&mb::mb_vcoupon_premod)) grow_field(deal, block, &mb::mb_vcoupon_premod);
    grow_field(deal, block, &mb::mb_vservrate);
    grow_field(deal, block, &mb::mb_vrate_aux);
    grow_field(deal, block, &mb::mb_vschedprincipal);
    if (full || deal->run.cmo_coll_has_balloons) grow_field(deal, block, &mb::mb_vballoon);
    grow_field(deal, block, &mb::mb_vprepaypenalty);
    grow_field(deal, block, &mb::mb_vprepaypenalty_points);
    grow_field(deal, block, &mb::mb_vservfeeamt);
    // This option is read from the top deal, unlike the neighbouring ones, which come from the
    // deal itself.
    if (full || top->run.cmo_need_optimalint || has(&mb::mb_voptimalinterest))
      grow_field(deal, block, &mb::mb_voptimalinterest);
    if (full || premod || has(&mb::mb_voptimalinterest_premod))
      grow_field(deal, block, &mb::mb_voptimalinterest_premod);
    if (full || deal->run.cmo_coll_has_cmo || is_child(deal) || deal->run.cmo_need_grossint ||
        has(&mb::mb_vdays_accrued) || block->mb_vdays_accrued)
      grow_field(deal, block, &mb::mb_vdays_accrued);
    cmomb_alloc_realloc_lossvects(deal, block);
    // A pool block keeps additional vectors that are no longer selected; the other types have them
    // released.
    cmomb_alloc_addlvects(deal, const_cast<mb *>(passed), block, type == CMO_MB_POOL);
  }
  grow_field(deal, block, &mb::mb_vprincipal);
  grow_field(deal, block, &mb::mb_vinterest);
  grow_field(deal, block, &mb::mb_vcashflow);
  grow_field(deal, block, &mb::mb_vbalance);
  // Only a group block carries its notional through growth. The other types drop it, and a utility
  // block then gets a new zeroed one, so its earlier notional values do not survive this call.
  if (type == CMO_MB_GROUP) {
    grow_field(deal, block, &mb::mb_vnotional);
  } else {
    cmo_release(deal, block->mb_vnotional);
    if (type == CMO_MB_UTIL) block->mb_vnotional = alloc_doubles(deal, deal->vect_len + CMO_VECT_TAIL);
  }
  // A utility block may receive these loss-set members one by one. Its `loss` pointer is not set
  // by that, since only cmomb_alloc_realloc_lossvects sets it.
  if (type == CMO_MB_UTIL) {
    if (deal->run.cmo_credit_deal || has(&mb::mb_vunrealized_writedownaccum)) {
      grow_field(deal, block, &mb::mb_vunrealized_writedownaccum);
      grow_field(deal, block, &mb::mb_vpikcurbal);
      grow_field(deal, block, &mb::mb_vpikdefbal);
    }
    if (deal->run.cmo_has_py_basis_formula || has(&mb::mb_vcds_notional_bal))
      grow_field(deal, block, &mb::mb_vcds_notional_bal);
  }
  // Pay dates are not resized: after an allocation or growth the block has none, and they must be
  // built again before use.
  cmo_release(deal, block->mb_vpaydates);
}

// The work record, the capacity and the type-0 assumption vectors.
void size_block(cmop deal, mb *block, const mb *templ, bool shape, int32_t type) {
  // The work record is made once and kept through later growth.
  if (!block->mb_workp) block->mb_workp = cmo_alloc_record<mb_work>(deal);
  block->hd.mb_ready = 1;
  // In shape mode the template's capacity replaces the deal's length, so the new block matches the
  // template even if the deal now works with another size.
  if (shape && templ) {
    deal->vect_len = templ->hd.mb_vectsize;
    deal->alloc_vect_len = templ->hd.mb_vectsize + 1;
  }
  // A pool or utility block that is already big enough keeps its capacity, and the deal's length
  // is raised to it for the rest of the call. For a block of 480 and a deal length of 360,
  // vect_len becomes 480 and alloc_vect_len 481. cmo_size_vect then sees 502 old entries against
  // 501 new ones and leaves present vectors alone, while missing ones get 501 entries.
  if ((type == CMO_MB_POOL || type == CMO_MB_UTIL) && deal->vect_len <= block->hd.mb_vectsize) {
    deal->vect_len = block->hd.mb_vectsize;
    deal->alloc_vect_len = block->hd.mb_vectsize + 1;
  } else {
    // The old capacity must be read before the next line overwrites it, because cmo_size_vect
    // needs it as the size to grow from.
    deal->alloc_vect_len = block->hd.mb_vectsize;
    block->hd.mb_vectsize = static_cast<int16_t>(deal->vect_len);
    // Vectors hold 21 entries beyond the capacity, so the last valid index is capacity + 20. The
    // field has 16 bits, which limits the deal's length to 32747.
    block->hd.mb_lastidx = static_cast<int16_t>(deal->vect_len + 20);
  }
  block->vect_len = block->hd.mb_vectsize;
  // The assumption vectors are replaced by zeroed ones on every call for this type, so their
  // contents have to be filled in again afterwards. Vectors the block merely borrowed are let go
  // without being freed.
  if (type == CMO_MB_STANDALONE) {
    const int32_t n = deal->vect_len + CMO_VECT_TAIL;
    for (double *mb::*f : {&mb::mb_vprepay, &mb::mb_vdefault, &mb::mb_vseverity}) {
      if (block->mb_owns_assumvects) cmo_release(deal, block->*f);
      block->*f = alloc_doubles(deal, n);
    }
    block->mb_owns_assumvects = 1;
  }
}

// Copies `count` entries of `src` into `dst`, giving `dst` `alloc` entries when it has no
// vector or when its `capacity` entries are too few for the copy.
void copy_vector(cmop deal, double *&dst, const double *src, int32_t count, int32_t alloc,
                 int32_t capacity) {
  // A vector absent from the source is removed from the destination too, so no values of the
  // destination's earlier use remain beside the copied ones.
  if (!src) {
    cmo_release(deal, dst);
    return;
  }
  // `capacity` has to be the real entry count of `dst`, since it is also the old size given to the
  // reallocation.
  if (dst && capacity < count) {
    dst = static_cast<double *>(
        orvexsys_realloc(dst, capacity * 8, std::max(alloc, count) * 8, &deal->ctx, nullptr));
  }
  if (!dst) dst = alloc_doubles(deal, std::max(alloc, count));
  std::memcpy(dst, src, static_cast<size_t>(count) * 8);
}

void copy_ppc(cmop deal, mb *dst, const mb *src) {
  if (!src->mb_ppcp) {
    cm_mbppc_free(deal, &dst->mb_ppcp);
    return;
  }
  if (!dst->mb_ppcp) dst->mb_ppcp = cmo_alloc_record<mbppc>(deal);
  // The destination's own name and ramp must be freed before the record is assigned over them, or
  // their pointers would be lost.
  cm_mbppc_free_parts(deal, dst->mb_ppcp);
  *dst->mb_ppcp = *src->mb_ppcp;
  dst->mb_ppcp->mbppc_name = orvexsys_cpymalloc(src->mb_ppcp->mbppc_name, &deal->ctx);
  // After the record assignment this pointer is the source's ramp. It is cleared first so that an
  // error while duplicating the ramp does not leave both records holding the same one.
  dst->mb_ppcp->mbppc_ramp = nullptr;
  if (src->mb_ppcp->mbppc_ramp)
    dst->mb_ppcp->mbppc_ramp = orvexsys_cpymalloc_dblvect(
        src->mb_ppcp->mbppc_periods, src->mb_ppcp->mbppc_ramp, &deal->ctx);
}

// The deal's vector lengths at the start of a piece of work that may change them; restore()
// puts them back, on the normal way out and when an error leaves the work.
struct kept_vect_lengths {
  // There is no destructor doing the work: each user calls restore() on both its normal and its
  // error path.
  cmop deal;
  int32_t vect_len;
  int32_t alloc_vect_len;
  explicit kept_vect_lengths(cmop d)
      : deal(d), vect_len(d->vect_len), alloc_vect_len(d->alloc_vect_len) {}
  void restore() const {
    deal->vect_len = vect_len;
    deal->alloc_vect_len = alloc_vect_len;
  }
};

} // namespace

void *cmo_realloc_vect_copy_tail(cmop deal, void *v, int32_t old_bytes, int32_t new_bytes,
                                 int32_t tail_bytes) {
  // The tail is cut to what both sizes can hold; an old size of 0 gives k = 0 and a plain
  // reallocation.
  const int32_t k = std::min({tail_bytes, old_bytes, new_bytes});
  char *saved = nullptr;
  if (k >= 1 && v) {
    // The temporary buffer is requested without a size, so the tail must fit in it; cmo_size_vect
    // asks for 128 bytes.
    saved = cm_alloc_tmpbuff(deal);
    std::memcpy(saved, static_cast<char *>(v) + (old_bytes - k), static_cast<size_t>(k));
  }
  auto *grown = static_cast<char *>(orvexsys_realloc(v, old_bytes, new_bytes, &deal->ctx, nullptr));
  if (saved) {
    // Zeroing comes before the copy because the old and new tail places overlap when the vector
    // grows by less than the tail. Growing from 120 to 360 periods moves history entries 125 to
    // 140 to 365 to 380 and leaves zeros behind. The zeroing addresses the old end, so the new
    // size must not be below the old; cmo_size_vect returns early in that case.
    std::memset(grown + (old_bytes - k), 0, static_cast<size_t>(k));
    std::memcpy(grown + (new_bytes - k), saved, static_cast<size_t>(k));
    cm_free_tmpbuff(deal, &saved);
  }
  return grown;
}

mb *cmomb_alloc_realloc(cmop deal, mb *block, int32_t type, int shape) {
  // A block of no known type is neither sized nor built; the caller's block comes back as it was
  // when an error trap takes the error.
  if (type < CMO_MB_STANDALONE || type > CMO_MB_UTIL)
    return cm_errdieno(deal, kBadTypeMsg, type), block;
  // `shape` without a block is simply a new block of the deal's size.
  const bool fresh = !block || shape;
  mb *templ = block;
  mb *target = fresh ? cmo_alloc_record<mb>(deal) : block;
  // Taken before size_block, which changes the deal's lengths for alloc_vectors to use; callers
  // see their own lengths again afterwards.
  const kept_vect_lengths kept(deal);
  cm_with_error_frame(
      deal,
      [&] {
        // Sizing must run first: it sets both the new length and the old one that every vector is
        // grown from.
        size_block(deal, target, templ, shape && templ, type);
        alloc_vectors(deal, target, templ, type);
        target->kind = type;
      },
      [&] {
        kept.restore();
        // Only a record created here is freed on an error. A block given by the caller stays the
        // caller's, possibly with some of its vectors already grown.
        if (fresh) cmo_mb_free_record(deal, &target);
      });
  kept.restore();
  return target;
}

void cmomb_alloc_realloc_lossvects(cmop deal, mb *block) {
  if (!block) return;
  for (double *&v : block->v) cmo_size_vect(deal, v, true);
  // The block points at its own loss set, so a non-null `loss` marks the whole set as allocated. A
  // copy must therefore point at itself, as cm_cpymalloc_mbp arranges.
  block->loss = block;
}

// With `keep` set, an unselected vector that the template has (or the block, without a template)
// is still sized in the block. Without `keep`, unselected vectors are released and their mask bits
// cleared. Sizes come from the deal's current lengths, so callers set those beforehand.
void cmomb_alloc_addlvects(cmop deal, mb *templ, mb *block, int keep, int, int) {
  const mb *from = templ ? templ : block;
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i) {
    const bool selected = deal->run.select_ocmot_vectors[ocmo_addlvect_ocmotv_list[i]] != 0;
    if (!selected && !(keep && from->mb_vaddl[i])) {
      if (!keep) {
        cmo_release(deal, block->mb_vaddl[i]);
        block->mb_addlvect_mask &= ~(1u << i);
      }
      continue;
    }
    cmo_size_vect(deal, block->mb_vaddl[i], true);
    block->mb_addlvect_mask |= 1u << i;
    // A vector that is merely kept does not raise the deal's flag; a selected one does.
    if (!selected) continue;
    deal->run.cmo_has_addlvects = 1;
    // A pool block of a threaded run also raises the flag on the thread's top deal, where
    // cm_alloc_free_mb_addlvects looks for it.
    if (keep && cm_thread_threads_active(deal))
      cm_thread_get_thread_top_cmop(deal)->run.cmo_has_addlvects = 1;
  }
}

void cm_alloc_free_mb_addlvects(cmop deal) {
  // Group blocks are handled first, with the deal's lengths still untouched; the pool's lengths
  // are put in force only afterwards. Group numbers run through top_groupno inclusive, and slots
  // may be empty.
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (group *gp = deal->v_groups ? deal->v_groups[g] : nullptr)
      cmomb_alloc_addlvects(deal, nullptr, &gp->run.gp_mb, 0);
  const kept_vect_lengths kept(deal);
  cm_with_error_frame(
      deal,
      [&] {
        mb *pool_mbp = deal->pool_mbp;
        // The same device as in size_block: present vectors stay as they are and missing ones get
        // the pool block's size.
        if (pool_mbp && deal->vect_len <= pool_mbp->hd.mb_vectsize) {
          deal->vect_len = pool_mbp->hd.mb_vectsize;
          deal->alloc_vect_len = pool_mbp->hd.mb_vectsize + 1;
        }
        const bool threads = cm_thread_threads_active(deal);
        if (pool_mbp) cmomb_alloc_addlvects(deal, nullptr, pool_mbp, 1);
        if (deal->run.pool_to_coll_shift) {
          mb *shifted = threads ? cm_thread_get_shifted_pool_mbp(deal) : cm_get_shifted_pool_mbp(deal);
          cmomb_alloc_addlvects(deal, nullptr, shifted, 1);
        }
        if (!threads) return;
        // The calls above may just have raised this flag, so the test must follow them. Returning
        // leaves only the lambda, and the lengths are still restored below.
        if (!deal->run.cmo_has_addlvects && !cm_thread_get_thread_top_cmop(deal)->run.cmo_has_addlvects)
          return;
        mb *own = cm_thread_get_pool_mbp(deal);
        // The deal's pool block serves as template, so the thread's block also gets vectors the
        // pool merely keeps. When both are the same block it has already been done.
        if (own && own != pool_mbp) cmomb_alloc_addlvects(deal, pool_mbp, own, 1);
        if (deal->run.pool_to_coll_shift) {
          mb *top_shifted = cm_get_shifted_pool_mbp(cm_thread_get_matriarch_cmop(deal));
          mb *thread_shifted = cm_thread_get_shifted_pool_mbp(deal);
          if (thread_shifted != top_shifted) cmomb_alloc_addlvects(deal, top_shifted, thread_shifted, 1);
        }
        cm_thread_free_v_stltsf_pool_mbps(deal, nullptr);
      },
      [&] { kept.restore(); });
  kept.restore();
}

// Switching on allocates only what is missing and leaves present values alone; switching off
// releases both vectors. The pre-modification vector is added only under the unmodified-coupon
// option. In a threaded run the thread's own pool block is treated instead of the deal's.
void cmomb_alloc_free_optimalinterest_vects(cmop deal, int on) {
  const bool premod = deal->run.use_unmodified_coupon_for_optint != 0;
  const int32_t n = deal->vect_len + CMO_VECT_TAIL;
  auto apply = [&](mb *block) {
    if (!block) return;
    if (!on) {
      cmo_release(deal, block->mb_voptimalinterest);
      cmo_release(deal, block->mb_voptimalinterest_premod);
      return;
    }
    if (!block->mb_voptimalinterest) block->mb_voptimalinterest = alloc_doubles(deal, n);
    if (premod && !block->mb_voptimalinterest_premod)
      block->mb_voptimalinterest_premod = alloc_doubles(deal, n);
  };
  apply(cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp);
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (group *gp = deal->v_groups ? deal->v_groups[g] : nullptr) apply(&gp->run.gp_mb);
}

mb *cmo_temp_mb_alloc(cmop deal) {
  const int32_t n = std::max(deal->vect_len, kTempMinVectsize) + 21;
  // The entry count of each vector in the block: a deal length of 360 gives n = 1221 and 1242
  // entries.
  deal->run.temp_mb_vect_len = n + 21;
  mb *block = cmo_alloc_record<mb>(deal);
  cmbs__init(block);
  const int32_t kept = deal->vect_len;
  deal->vect_len = n;
  try {
    cmomb_alloc_realloc(deal, block, CMO_MB_POOL, 0);
  } catch (const cmo_jump &) {
    deal->vect_len = kept;
    // The block was passed in for growth in place, so cmomb_alloc_realloc does not free it on an
    // error and it has to be freed here.
    cmo_mb_free_record(deal, &block);
    throw;
  }
  deal->vect_len = kept;
  return block;
}

mb *cm_alloc_shifted_pool_mbp(cmop deal) {
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  const int32_t kept = deal->vect_len;
  // The block may be stored in the top deal and shared from there, so it is made large enough for
  // the longer of the two lengths.
  deal->vect_len = std::max(deal->vect_len, top->vect_len);
  mb *block = nullptr;
  try {
    // No block is passed, so cmomb_alloc_realloc frees its own new record on an error; only the
    // length is left to restore.
    block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
  } catch (const cmo_jump &) {
    deal->vect_len = kept;
    throw;
  }
  deal->vect_len = kept;
  return block;
}

mb *cm_alloc_shifted_pool_mbp_new(cmop deal) {
  mb *current = cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
  // The current pool block gives only size and choice of vectors; the new block's vectors start
  // zeroed. Without a current block the deal's own length applies.
  return cmomb_alloc_realloc(deal, current, CMO_MB_POOL, 1);
}

mb *cm_get_shifted_pool_mbp(cmop deal) {
  // The block is made once, kept in the top deal and then remembered in this deal, so both fields
  // name the same block and it must not be freed through each.
  if (!deal->shifted_pool_mbp) {
    const cmop top = cm_thread_get_matriarch_cmop(deal);
    if (!top->shifted_pool_mbp) top->shifted_pool_mbp = cm_alloc_shifted_pool_mbp(deal);
    deal->shifted_pool_mbp = top->shifted_pool_mbp;
  }
  return deal->shifted_pool_mbp;
}

// `i` must lie from 0 to 3, the slots of the table. The table lives in the top deal, and a slot is
// shaped after the pool block current at its first request; later requests return that same block.
mb *cm_get_stltsf_pool_mbp(cmop deal, int32_t i) {
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  if (!top->stltsf_pool_mbps)
    top->stltsf_pool_mbps = cmo_alloc_vector<mb *>(deal, CMO_N_STLTSF_POOL_MBPS);
  if (!top->stltsf_pool_mbps[i]) top->stltsf_pool_mbps[i] = cm_alloc_shifted_pool_mbp_new(deal);
  return top->stltsf_pool_mbps[i];
}

namespace {
// The head is copied whole, so its speed and default vectors would point at the source's own
// copies, which the source's teardown frees; the copy's head points at the copy's own instead.
void point_head_at_own_copies(mb &dst, const mb &src) {
  // This needs the copies in place, so it runs after the assumption vectors are copied. A head
  // vector that is not the source block's own stays shared with the source.
  if (src.hd.mb_vprprate && src.hd.mb_vprprate == src.mb_vprepay)
    dst.hd.mb_vprprate = dst.mb_vprepay;
  if (src.hd.mb_vdefrate && src.hd.mb_vdefrate == src.mb_vdefault)
    dst.hd.mb_vdefrate = dst.mb_vdefault;
}
} // namespace

// A given destination keeps its vectors where they are big enough: a vector of the
// destination holds its mb_vectsize + 21 entries, and one that is shorter than what is copied
// into it is grown first. Assumption vectors the destination does not own are not written: it
// gets vectors of its own.
mb *cm_cpymalloc_mbp(cmop deal, mb *dst, const mb *src) {
  if (!src) {
    cm_errdie(deal, 0, nullptr, kNoSourceMsg, "", "");
    return nullptr;
  }
  const bool fresh = !dst;
  if (fresh) dst = cmo_alloc_record<mb>(deal);
  // Read before the head is overwritten: afterwards mb_vectsize is the source's and no longer
  // describes the destination's vectors.
  const int32_t capacity = fresh ? 0 : dst->hd.mb_vectsize + CMO_VECT_TAIL;
  dst->hd = src->hd;
  dst->vect_len = dst->hd.mb_vectsize;
  const int32_t a = std::max<int32_t>(deal->vect_len, src->hd.mb_vectsize) + CMO_VECT_TAIL;
  // The smaller length bounds the copy so that it does not read past the source's vectors, while
  // the larger one sizes new vectors. A deal length of 480 and a source of 360 copy 381 entries
  // into vectors of 501.
  const int32_t c = std::min<int32_t>(deal->vect_len, src->hd.mb_vectsize) + CMO_VECT_TAIL;
  for (const mb_vect_row &row : cmo_mb_vects)
    copy_vector(deal, dst->*row.field, src->*row.field, c, a, capacity);
  // Clearing the borrowed pointers makes copy_vector allocate new vectors instead of writing into,
  // or releasing, someone else's.
  if (!fresh && !dst->mb_owns_assumvects) {
    dst->mb_vprepay = dst->mb_vdefault = dst->mb_vseverity = nullptr;
  }
  // Assumption vectors are copied by their own counts plus one entry, capped here: a count of 12
  // copies 13 entries.
  const int32_t limit = deal->vect_len + CMO_VECT_TAIL;
  const struct {
    double *mb::*field;
    int32_t count;
  } assum[] = {{&mb::mb_vprepay, src->hd.mb_n_vprepay + 1},
               {&mb::mb_vdefault, src->hd.mb_n_vdefault + 1},
               {&mb::mb_vseverity, src->hd.mb_n_vseverity + 1}};
  for (const auto &row : assum)
    copy_vector(deal, dst->*row.field, src->*row.field, std::min(row.count, limit), a, capacity);
  dst->mb_owns_assumvects = 1;
  point_head_at_own_copies(*dst, *src);
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i)
    copy_vector(deal, dst->mb_vaddl[i], src->mb_vaddl[i], c, a, capacity);
  for (double *mb::*field : kForbPending)
    copy_vector(deal, dst->*field, src->*field, c, a, capacity);
  dst->mb_addlvect_mask = src->mb_addlvect_mask;
  // Pay dates are dropped rather than copied, as in alloc_vectors.
  cmo_release(deal, dst->mb_vpaydates);
  if (src->mb_workp)
    dst->mb_workp = cmo_cpymalloc_mbworkp(deal, dst->mb_workp, src->mb_workp, 1);
  else
    cmombwork_free(deal, &dst->mb_workp);
  copy_ppc(deal, dst, src);
  if (src->mb_armtermp) {
    if (!dst->mb_armtermp) dst->mb_armtermp = cmo_alloc_vector<mb_armterm>(deal, CMO_MB_NARMTERMS);
    std::memcpy(dst->mb_armtermp, src->mb_armtermp, sizeof(mb_armterm) * CMO_MB_NARMTERMS);
  } else {
    cmo_release(deal, dst->mb_armtermp);
  }
  dst->kind = src->kind;
  // Pointing at the source's set would leave the copy dependent on the source's lifetime.
  dst->loss = src->loss ? dst : nullptr;
  return dst;
}

void cmo_mb_free(cmop deal, mb *block) {
  if (!block) return;
  for (const mb_vect_row &row : cmo_mb_vects) cmo_release(deal, block->*row.field);
  if (block->mb_owns_assumvects) {
    cmo_release(deal, block->mb_vprepay);
    cmo_release(deal, block->mb_vdefault);
    cmo_release(deal, block->mb_vseverity);
  }
  // Borrowed assumption vectors are forgotten here without being freed.
  block->mb_vprepay = block->mb_vdefault = block->mb_vseverity = nullptr;
  cmo_release(deal, block->mb_vpaydates);
  cm_mbppc_free(deal, &block->mb_ppcp);
  cmo_release(deal, block->mb_armtermp);
  for (double *&v : block->mb_vaddl) cmo_release(deal, v);
  // The other optional vectors declared in mb are neither freed nor cleared here, nor does
  // cm_cpymalloc_mbp copy them.
  for (double *mb::*field : kForbPending) cmo_release(deal, block->*field);
  block->mb_addlvect_mask = 0;
  cmombwork_free(deal, &block->mb_workp);
  // The head, with its recorded capacity, is left as it was. A later allocation on this record
  // still works from that capacity, but with the vectors gone each one it needs is allocated anew.
  block->loss = nullptr;
}

void cmo_mb_free_record(cmop deal, mb **slot) {
  if (!slot || !*slot) return;
  // The contents go first, since their pointers are in the record released next.
  cmo_mb_free(deal, *slot);
  cmo_release(deal, *slot);
}
