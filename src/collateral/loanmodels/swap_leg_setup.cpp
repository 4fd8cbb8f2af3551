// Swap legs at the set-up of a loan run (see collateral/loanmodels/swap_leg_setup.h).
#include "collateral/loanmodels/swap_leg_setup.h"

#include <algorithm>

#include "collateral/loanmodels/swap_reference_ring.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"

namespace {

// The derivative-line validation marks a swap asset with its swap terms and its reference asset
// as referenced.
constexpr uint32_t kValidatedSwapLeg = CMO_SERV_SWAP_TERMS | CMO_SERV_REFERENCED;

// The run totals of the interest-shortfall cover: the shortfall paid so far is the line's
// accumulated payment, the shortfall still carried what of the accumulated shortfall that
// payment leaves; neither below 0. They live in the model's work block, so that the line's own
// amounts stay as parsed for every later run, and a copy of the work record (a snapshot of a
// run paid period by period) takes them with it.
void start_shortfall_totals(swap_ref_ring &b, const pi_cdsinfo &cds) {
  b.short_paid = std::max(cds.cds_accum_pmt_amt, 0.0);
  b.short_carried = std::max(cds.cds_accum_amt - b.short_paid, 0.0);
}

// A leg that follows another asset runs on its reference's outcome, never on the run's speeds:
// its default type, severity, default rate, defaulting amount and monthly prepayment fraction
// start at 0.
void clear_own_speeds(mb_work_fixed &w) {
  w.w_def_type = 0;
  w.w_severity = 0;
  w.w_def_rate = 0;
  w.w_def_amt = 0;
  w.w_smm = 0;
}

} // namespace

void cm_swap_leg_setup(cmop deal, pool *pip, mb_work *workp) {
  if (!cm_is_swap_leg(*pip)) return;
  const cmpiserv *s = pip->pi_cmpiservp;
  const bool anchor = s && s->serv_ref_pip == pip;
  const bool swap = pip->pi_category == CMO_POOL_CAT_SWAP;
  mb_work_fixed &w = workp->fx;
  if (s && (s->cmpiserv_flags & kValidatedSwapLeg)) w.w_swap_flag = 0;
  if (!swap) return;
  if (const pi_cdsinfo *cds = s ? s->serv_cdsinfo : nullptr; cds && cds->cds_intshort)
    start_shortfall_totals(cm_swap_work_block(deal, workp), *cds);
  if (!anchor) clear_own_speeds(w);
}
