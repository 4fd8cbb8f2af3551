// Reference snapshots of swap assets. A reference that is not a child-deal tranche passes no
// interest shortfall or write-downs on, so its snapshot carries none.
#include "collateral/loanmodels/swap_reference_ring.h"

#include "collateral/loanmodels/loan_steps.h"
#include "collateral/loanmodels/swap_share.h"
#include "deal/record/deal_alloc.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

const char CMO_MSG_SWAP_BEFORE_REF[] = "SWAP asset %.100s pays before reference asset %.100s";

namespace {

constexpr double kRefLive = 1e-200; // a reference balance above it is still running

double at(const double *v, int32_t p) { return v ? v[p] : 0.0; }

} // namespace

swap_ref_ring &cm_swap_work_block(cmop deal, mb_work *workp) {
  if (!workp->w_wadp) workp->w_wadp = cm_alloc_wadp(deal);
  wad &m = *workp->w_wadp;
  if (!m.wad_swap_ptr) m.wad_swap_ptr = cmo_alloc_record<swap_ref_ring>(deal);
  return *m.wad_swap_ptr;
}

void cm_swap_ref_record(swap_ref_ring &ring, const mb &block, const mb_work &work) {
  const mb_work_fixed &f = work.fx;
  const int32_t p = f.w_per;
  swap_ref_snapshot &s = ring.slot[p % CMO_SWAP_RING_SLOTS];
  s.per = p;
  s.term = f.w_remterm;
  s.default_amt = f.w_def_amt;
  s.loss = at(block.mb_vlossprincipal, p);
  s.recovered = at(block.mb_vrecovprincipal, p);
  s.interest = at(block.mb_vinterest, p);
  s.principal = at(block.mb_vprincipal, p);
  s.sched = at(block.mb_vschedprincipal, p);
  s.survival = f.w_unit_factor;
  s.scale = f.w_pmt_scale;
  s.balance = f.w_balance;
  s.deferred = f.w_deferint.di_bal;
  s.unit_scale = cm_wad_unit_scale(work.w_wadp);
}

const swap_ref_snapshot *cm_swap_ref_last(const swap_ref_ring &ring) {
  const swap_ref_snapshot *last = nullptr;
  for (const swap_ref_snapshot &s : ring.slot)
    if (s.per > 0 && (!last || s.per > last->per)) last = &s;
  return last;
}

swap_ref_snapshot cm_swap_ref_snapshot(cmop deal, const swap_ref_ring &ring, const pool &pip,
                                       const pool &ref, int32_t per) {
  const swap_ref_snapshot &s = ring.slot[per % CMO_SWAP_RING_SLOTS];
  // The last recorded period tells how far the reference has run and what its term is.
  const swap_ref_snapshot *last = cm_swap_ref_last(ring);
  if (last && last->term < per) return {};
  if (s.per == per) return s;
  // A reference that has recorded nothing yet has not run at all.
  if (!last || last->balance > kRefLive)
    cm_graded_errdief(deal, 1, CMO_MSG_SWAP_BEFORE_REF, pip.pi_pnum, ref.pi_pnum);
  return {};
}
