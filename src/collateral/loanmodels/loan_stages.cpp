// The adjustable-rate stage in force in a loan period: the loan's own stage chain (its ARM
// record first), or the stage list its run-time record keeps in its place. A stage of the
// loan's own chain that begins in the period converts its static terms into the loan's block
// and work record. Also the steps of a step-up loan, which reach the coupon through the
// adjustable-rate reset of the step's period.
#include "collateral/calculator/work_setup.h"
#include "deal/errors/graded_errors.h"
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

constexpr double kStepTarget = 999.0;  // a margin beyond any step: the step's cap sets the coupon
constexpr double kNoLifeCap = 999.0;
constexpr int16_t kNoReset = 9999;
const char kStepupMismatch[] =
    "CFCORE BUG: Deal %.200s stepup loan %.100s wala mismatched in MBSCALC(1) at per %d";

} // namespace

int32_t cm_mb_user_cur_stepup(cmop deal, const pool *pip, const mb_work *w, int32_t age) {
  if (w->fx.w_per > w->fx.w_remterm) return -1;
  const pi_arm *arm = pip->pi_armp;
  int32_t later = -1;
  for (int32_t k = 0; k < arm->arm_nsteps; ++k) {
    if (arm->arm_step_months[k] == age - 1) return k;
    if (arm->arm_step_months[k] > age - 1) {
      later = k;
      break;
    }
  }
  if (cm_errchk_applies(deal, 1))
    cm_errdief(deal, 1, kStepupMismatch, deal->deal_name.c_str(), pip->pi_pnum, deal->curper);
  return later;
}

void cm_mb_user_stepup_loan_setup(cmop, const pool *pip, mb_work *w, int32_t step) {
  mb_work_fixed &f = w->fx;
  const pi_arm *arm = pip->pi_armp;
  const int32_t n = arm->arm_nsteps;
  const double rate = arm->arm_step_coupons[step];
  f.w_arm_life_cap = kNoLifeCap;
  f.w_arm_first_cap = 0;
  f.w_arm_margin = rate < 0 ? -kStepTarget : kStepTarget;
  f.w_arm_per_cap = f.w_arm_per_floor = rate < 0 ? -rate : rate;
  // The reset of this period is due (its countdown stands at 1); the next one is the interval.
  f.w_rate_reset_int =
      step < n - 1
          ? static_cast<int16_t>(arm->arm_step_months[step + 1] - arm->arm_step_months[step])
          : kNoReset;
}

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
