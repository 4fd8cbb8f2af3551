// Speed types, the library's call of the caller's speed callback for a pool, and the public
// conversion of a speed into the library's prepayment units.
#include "api/handle/speed_types.h"

#include "api/foundation/entry_shell.h"
#include "api/ocmo_speeds.h"
#include "api/utility/pool_support.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/pools.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/run_fields.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr const char *kScriptFmt =
    "%s speed_type OCMOSPDT_VSCRIPT argument requires DEFINE PREPAY SCRIPT in deal %s";
constexpr const char *kIllegalFmt = "%s illegal speed_type argument ";
constexpr const char *kOutsideRunMsg = "OCMO_SPEED_FCN:  call must be within OCMO_CASHFLOWS";
constexpr double kNoRate = 9999999.0;
// The run stage inside OCMO_CASHFLOWS once the run settings are applied.
constexpr int32_t kStageSettingsApplied = 3;

bool level_gated(cmop deal) { return cm_thread_get_cmoerrp(deal)->errchk_level >= 0; }

// The deal the pool belongs to (a pool of a child deal answers for that child, though it carries
// the top deal's handle); the handle's deal for a pool without a handle.
cmop deal_of_pool(OCMO *handle, const pool *p) {
  const cmop own = cm_pip_deal(p);
  return own ? own : handle->ocmo_cmop;
}

// The conversion of the rate for the pool (the loan engine's prepayment-rate conversion).
double convert(cmop deal, pool *p, int32_t, double, int32_t) {
  cm_not_supported(deal, "Prepayment-rate conversion", "cm_convert_prep_rate");
  return kNoRate;
}

} // namespace

int32_t valid_speed_type(cmop deal, int32_t speed_type, const char *caller) {
  if ((speed_type >= OCMOSPDT_SMM && speed_type <= OCMOSPDT_HPC) || speed_type == 59 ||
      speed_type == OCMOSPDT_PPMDL_AFT_DEFAULT || speed_type == OCMOSPDT_CURVE)
    return speed_type;
  if (!level_gated(deal)) return speed_type;
  if (speed_type == OCMOSPDT_VSCRIPT) {
    if (!deal->run.has_prepay_script)
      cm_errdief(deal, CMO_ERRCHK_FATAL, kScriptFmt, caller, deal->deal_name.c_str());
    return speed_type;
  }
  cm_errdief(deal, CMO_ERRCHK_FATAL, kIllegalFmt, caller);
  return speed_type;
}

void cm_call_pool_speed_fcn(OCMO *handle, pool *p, int32_t arg) {
  cmop deal = handle->ocmo_cmop;
  if (level_gated(deal) && handle->ocmo_run_stage != kStageSettingsApplied)
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kOutsideRunMsg, "", "");
  cmop d = deal_of_pool(handle, p);
  const cfassum &cfa = handle->ocmo_cfassum;
  {
    // A thread of a threaded run copies what the callback set into its own assumptions before
    // another thread's callback changes the handle's again.
    const cmoth_global_lock_hold hold(d);
    {
      const cm_user_callback_scope scope(d);
      if (cfa.cfa_prepay_fcn)
        cfa.cfa_prepay_fcn(handle, p, arg, handle->ocmo_deal_month, cfa.cfa_n_speeds,
                           cfa.cfa_vspeeds);
    }
    cm_after_user_callback(d);
    const cmop top = cm_thread_get_matriarch_cmop(d);
    if (top->run.deal_determined_assumptions) cm_update_cmo_ocmo_cfassump(d);
    if (d->thctrl && d->thctrl->mode == CMOTH_MODE_CASHFLOW && cm_thread_bound_slot(d))
      cm_threads_update_cmoth_cfassum_activep(d, 0);
  }
  if (p->pi_loanstatp) cm_not_supported(d, "Loan-status marks of pool", p->pi_pnum);
}

void ocmo_pool_speed_fcn(OCMO *handle, void *pool_record, int32_t arg) {
  ocmo_entry(handle, "OCMO_SPEED_FCN",
             [&] { cm_call_pool_speed_fcn(handle, static_cast<pool *>(pool_record), arg); });
}

void ocmo_dummy_speed_fcn(OCMO *, void *, int32_t, int32_t, int32_t, double *) {}

// Runs in no entry shell: an error reaches the frame in force. Called from a caller's callback
// (no entry point in progress there, and the caller's own frames between it and the run), the
// error does not jump across the caller's code: it waits, as one the callback raised, until the
// callback returns to the run.
double ocmo_convert_prep_rate(OCMO *handle, void *pool_record, int32_t speed_type, int32_t,
                              double rate, int32_t period) {
  if (!handle || !pool_record || speed_type == OCMOSPDT_CURVE) return kNoRate;
  auto *p = static_cast<pool *>(pool_record);
  return ocmo_c_boundary(kNoRate, [&] {
    cmop deal = deal_of_pool(handle, p);
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    if (e->callback_depth == 0) return convert(deal, p, speed_type, rate, period);
    double result = kNoRate;
    if (cm_run_in_frame(e, [&] { result = convert(deal, p, speed_type, rate, period); }) != 0) {
      e->error_set = CMO_ERROR_USER_RAISED;
      e->errinfo.errmsg = e->msgbuf;
      return kNoRate;
    }
    return result;
  });
}
