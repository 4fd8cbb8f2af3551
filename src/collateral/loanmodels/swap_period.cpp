// Swap assets in the loan callback. A reference asset keeps the snapshots of its last periods
// on its own loan work area; a swap reads them through the work record of its reference's pool
// line, which the payment-to-payment run keeps there.
#include "collateral/loanmodels/swap_period.h"

#include "collateral/loanmodels/swap_reference_ring.h"
#include "collateral/loanmodels/swap_follow.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr double kKeepAlive = 1e-10;   // keeps a paid-down swap in the engine's run
constexpr int8_t kChildCategory = 13;  // a pseudo (child-deal) pool
constexpr uint32_t kChildWritedowns = 0x200 | 0x1;

pool *reference_of(pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->serv_ref_pip : nullptr;
}

// The ring of the reference `ref` that a swap reads, or NULL (reported) where the reference's
// work record is not on its pool line. A reference that has recorded nothing yet has no ring:
// `empty` stands for it.
const swap_ref_ring *reference_ring(cmop deal, const pool &ref, const swap_ref_ring &empty) {
  const mb_work *w = ref.run.pi_workp;
  if (!w) {
    cm_not_supported(deal, "Reference snapshots without a work record on the pool line of the "
                     "swap asset reference", ref.pi_pnum);
    return nullptr;
  }
  return w->w_wadp && w->w_wadp->wad_swap_ptr ? w->w_wadp->wad_swap_ptr : &empty;
}

// A child-deal reference passes interest shortfall and write-downs on from its tranche.
bool child_reference(const pool &ref) {
  return ref.pi_category == kChildCategory ||
         (ref.pi_cmpiservp && (ref.pi_cmpiservp->cmpiserv_flags & kChildWritedowns));
}

} // namespace

void cm_swap_asset_start_with_ring(pool *pip, mb_work *workp, const swap_ref_ring &ring) {
  mb_work_fixed &w = workp->fx;
  const pool *ref = reference_of(pip);
  const swap_ref_snapshot *last = cm_swap_ref_last(ring);
  if (w.w_per >= w.w_remterm || w.w_balance >= kKeepAlive || !ref || ref == pip || !last) return;
  if (w.w_per <= last->per && w.w_per <= last->term) w.w_balance = kKeepAlive;
}

void cm_swap_asset_curper_end_group_paiddown_check(cmop deal, pool *pip, mb_work *workp,
                                                   const swap_ref_ring &ring) {
  const mb_work_fixed &w = workp->fx;
  const pool *ref = reference_of(pip);
  const swap_ref_snapshot *last = cm_swap_ref_last(ring);
  if (w.w_per >= w.w_remterm || w.w_balance >= kKeepAlive || !ref || ref == pip || !last) return;
  if (last->term <= w.w_per || ref->pi_groupno == pip->pi_groupno) return;
  cm_not_supported(deal, "Last period of a swap asset's group against its reference's group",
                   pip->pi_pnum);
}

void cm_swap_asset_end_with_ring(cmop deal, pool *pip, mb *mbp, mb_work *workp,
                                 swap_ref_ring &ring) {
  pool *ref = reference_of(pip);
  if (!ref) {
    cm_not_supported(deal, "Swap asset without a reference asset", pip->pi_pnum);
    return;
  }
  if (child_reference(*ref)) {
    cm_not_supported(deal, "Swap asset following the child-deal reference", ref->pi_pnum);
    return;
  }
  if (ref == pip) cm_swap_ref_record(ring, *mbp, *workp);
  if (!cm_swap_follows_by_kind(*pip)) {
    // A plain reference asset only records its period.
    if (pip->pi_category == CMO_POOL_CAT_SWAP)
      cm_not_supported(deal, "Swap asset of a pool type other than CDS, CPS and TRS", pip->pi_pnum);
    return;
  }
  const int32_t per = workp->fx.w_per;
  cm_swap_follow_period(deal, pip, mbp, workp, cm_swap_ref_snapshot(deal, ring, *pip, *ref, per));
  cm_swap_asset_curper_end_group_paiddown_check(deal, pip, workp, ring);
}

void cm_swap_asset_curper_start(cmop deal, pool *pip, mb_work *workp) {
  const pool *ref = reference_of(pip);
  if (!ref || ref == pip) return;
  const swap_ref_ring empty{};
  if (const swap_ref_ring *ring = reference_ring(deal, *ref, empty))
    cm_swap_asset_start_with_ring(pip, workp, *ring);
}

void cm_swap_asset_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  pool *ref = reference_of(pip);
  if (!ref) {
    cm_not_supported(deal, "Swap asset without a reference asset", pip->pi_pnum);
    return;
  }
  if (ref == pip) {
    cm_swap_asset_end_with_ring(deal, pip, mbp, workp, cm_swap_work_block(deal, workp));
    return;
  }
  // A following swap only reads the reference's ring: it works on a copy.
  const swap_ref_ring empty{};
  if (const swap_ref_ring *ring = reference_ring(deal, *ref, empty)) {
    swap_ref_ring read = *ring;
    cm_swap_asset_end_with_ring(deal, pip, mbp, workp, read);
  }
}
