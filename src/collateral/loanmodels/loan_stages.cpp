// The adjustable-rate stage in force in a loan period: the loan's own stage chain (its ARM
// record first), or the stage list its run-time record keeps in its place.
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/pools.h"

pi_arm *cm_mb_user_nextstage_loan(cmop deal, pool *pip, mb *, mb_work *, int32_t age,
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
      // A stage that begins now converts its terms into the loan's block and work record.
      if (!probe) cm_loan_cb_unbuilt(deal, "A new adjustable-rate stage of a loan period");
    }
  }
  return in_force;
}
