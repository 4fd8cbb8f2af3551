// STEPUP loans (see parser/features/stepup_loans.h).
#include "parser/features/stepup_loans.h"

#include <cstdint>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_record.h"
#include "deal/items/stepup_schedule.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/arm_stages.h"
#include "parser/features/step_ups.h"

// Turns a STEPUP clause into an ARM record on the loan. The steps are parsed into a temporary
// schedule, whose arrays then pass to the ARM record, and the loan's age picks the step that sets
// the reset fields. If no step can be picked, the ARM chain is freed again.
const char CMO_MSG_STEPUP_GROSS_FORMULA[] = "STEPUP loans can't have gross rate formulas";

namespace {

constexpr int8_t kKeepPastSchedules = 2; // closing-schedule case that keeps a past last step
constexpr double kNoMargin = 999.0;
constexpr int32_t kNoFurtherReset = 9999;
constexpr double kNoLifeCap = 99999.0;

// The schedule read into the record, in place of the steps it held.
void take_schedule(cmop deal, pi_arm *arm, pi_stepup_info &info) {
  // The old arrays are released before their pointers are overwritten. Clearing info at the end
  // leaves the ARM record as the one owner of the new arrays.
  cmo_release(deal, arm->arm_step_months);
  cmo_release(deal, arm->arm_step_coupons);
  cmo_release(deal, arm->arm_step_servs);
  arm->arm_nsteps = info.su_nsteps;
  arm->arm_step_months = info.su_months;
  arm->arm_step_coupons = info.su_rates;
  arm->arm_step_servs = info.su_servs;
  info = pi_stepup_info{};
}

// The step in force next: the first not before the age; -1 when all lie in the past.
int32_t next_step(const pi_arm *arm, int32_t age) {
  // A step at exactly the loan's age still counts as due: with months 12, 24, 36 and age 24 the
  // result is index 1.
  for (int32_t i = 0; i < arm->arm_nsteps; ++i)
    if (arm->arm_step_months[i] >= age) return i;
  return -1;
}

} // namespace

void cm_pars_loan_stepup(cmop deal, pool *pip, int section_flag) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  if (serv && serv->cmpiserv_expr_grossrate) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_STEPUP_GROSS_FORMULA);
    return;
  }
  pi_arm *arm = cm_malloc_pi_armp(deal, pip, section_flag, CMO_ARM_MODE_STEPUP);
  if (!arm) return;
  pi_stepup_info info{};
  cm_pars_stepup_info(deal, pip, &info);
  take_schedule(deal, arm, info);
  if (pip->pi_wala == CMO_PI_UNSET_INT) pip->pi_wala = 0;
  const int32_t age = pip->pi_wala;
  int32_t i = next_step(arm, age);
  // With an empty schedule this gives 0 - 1 = -1, so the loan still takes the branch that frees
  // the chain.
  if (i < 0 && deal->closing_sched_case == kKeepPastSchedules) i = arm->arm_nsteps - 1;
  if (i < 0) {
    cm_free_arm_chain(deal, pip->pi_armp);
    return;
  }
  arm->piarm_index_code = -1;
  arm->piarm_margin = kNoMargin;
  // The + 1 makes a step due at the current age count as 1: month 24 at age 24 gives 1, and at age
  // 13 gives 12.
  arm->piarm_ntill_intreset = arm->piarm_ntill_pmtreset = arm->arm_step_months[i] - age + 1;
  arm->piarm_intreset_freq = arm->piarm_pmtreset_freq = kNoFurtherReset;
  arm->piarm_life_cap = kNoLifeCap;
  arm->piarm_reset_cap = arm->piarm_reset_floor = arm->arm_step_coupons[i];
}
