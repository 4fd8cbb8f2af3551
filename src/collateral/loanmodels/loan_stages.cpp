// The adjustable-rate stage in force in a loan period: the loan's own stage chain (its ARM
// record first), or the stage list its run-time record keeps in its place. A stage of the
// loan's own chain that begins in the period converts its static terms into the loan's block
// and work record.
#include "collateral/calculator/work_setup.h"
#include "collateral/conversion/arm_conversion.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"

namespace {

// The stage's terms replace the loan's: the block takes its static terms and the work record
// is set up from them again, its reset counters one period on (the period has begun).
void convert_stage(cmop deal, pool *pip, mb *block, mb_work *w, const pi_arm *stage) {
  const cmpiserv *s = pip->pi_cmpiservp;
  const cmpiserv *st = stage->piarm_cmpiservp;
  if (s && (s->cmpiserv_flags & CMO_SERV_FREQ_BY_STAGE) && st && st->cmpiserv_freqmos > 0 &&
      12 / st->cmpiserv_freqmos != 12 / (w->fx.w_months_per_pay > 0 ? w->fx.w_months_per_pay : 1)) {
    cm_loan_cb_unbuilt(deal, "A payment frequency that changes with the stage");
    return;
  }
  cm_pi_to_mbs_arm_static(deal, pip, stage, block);
  cmbs_init_workp_arm_static(block, w, 1);
}

} // namespace

pi_arm *cm_mb_user_nextstage_loan(cmop deal, pool *pip, mb *block, mb_work *w, int32_t age,
                                  int32_t probe) {
  pi_arm *saved = pip->pi_internalp ? pip->pi_internalp->pint_stages : nullptr;
  pi_arm *first = saved ? saved : pip->pi_armp;
  pi_arm *in_force = first;
  for (pi_arm *st = first; st; st = st->piarm_next) {
    const int32_t start = st->piarm_stage_start;
    if (start > age) {
      // A saved list gives a stage only once the loan is past all its starts.
      if (saved) in_force = nullptr;
      break;
    }
    if (start < age) {
      in_force = st;
    } else if (start > 1) {
      in_force = st;
      if (!probe && !saved && block && w) convert_stage(deal, pip, block, w, st);
    }
  }
  return in_force;
}
