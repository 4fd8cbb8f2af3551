// The prepayment function of a full run converted to payment by payment: the run's speed
// assumptions handed to the loan engine one pool period at a time.
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "api/handle/speed_types.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/support/pool_assumption_update.h"
#include "api/utility/pool_support.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "util/restore_on_exit.h"

namespace {

// The first period of a pool runs the caller's speed callback once and keeps what it set as the
// pool's own assumptions; every later period puts them back for the pool's month. The work
// record holds the pool's copy from the first call on.
void pool_assumptions(OCMO *h, cmop deal, pool *pip, int32_t arg, int32_t period, cfassum &a) {
  const bool first = period <= 1 && !(pip->run.pi_workp && pip->run.pi_workp->w_cfassump);
  if (!first) {
    const int32_t month = period + deal->first_speed_offset;
    cmoi_update_cfassum_pip(h, pip, &a, CMO_PIP_UPDATE, month < 1 ? 1 : month, 0);
    return;
  }
  // The callback is called as the library's own call, not through the public entry: the loan
  // engine calls this function as a caller's callback, so the entry would take the callback's
  // error as that of an outermost call and the run would go on as if it had none.
  cm_with_error_frame(
      deal,
      [&] {
        // The pool's work record leaves the pool while the caller's speed callback runs, and
        // comes back however the callback ends.
        const cm_restore_on_exit<mb_work *> detached(pip->run.pi_workp, nullptr);
        cmo_update_cfassum_ptrs(deal, 1);
        cm_call_pool_speed_fcn(h, pip, arg);
        cmo_update_cfassum_ptrs(deal, 0);
      },
      [&] { cmo_update_cfassum_ptrs(deal, 0); });
  if (a.cfa_speed_type == CMO_SPEED_FNMPS) a.cfa_n_speeds = 4;
  if (a.cfa_loss_type == OCMODEFAULT_VFWDAGGMDR) {
    cm_not_supported(deal, "Forward aggregate default rates of a converted run of pool",
                     pip->pi_pnum);
    return;
  }
  cmoi_update_cfassum_pip(h, pip, &a, CMO_PIP_SAVE, 0, 0);
}

// The period's speed: element n + k of the speeds (k the first-speed offset, element 1 at the
// least); past the last speed the last one stands.
double period_speed(cmop deal, const cfassum &a, int32_t period) {
  const int32_t c = a.cfa_n_speeds;
  const int32_t k = deal->first_speed_offset;
  const int32_t last = c >= 1 ? c - k : c;
  if (last < period) return a.cfa_vspeeds[c];
  const int32_t i = period + k;
  return a.cfa_vspeeds[i < 1 ? 1 : i];
}

} // namespace

double ocmo_cf_conv2pmt_prepay_fcn(OCMO *handle, void *pool_record, int32_t arg, int32_t period,
                                   int32_t, int32_t) {
  auto *pip = static_cast<pool *>(pool_record);
  const cmop own = cm_pip_deal(pip);
  cmop deal = own ? own : handle->ocmo_cmop;
  cfassum *a = cm_active_cfassump(deal);
  if (handle->ocmo_cfassum.cfa_prepay_fcn) pool_assumptions(handle, deal, pip, arg, period, *a);
  if (!a->cfa_vspeeds) {
    cm_not_supported(deal, "A converted run without speeds of pool", pip->pi_pnum);
    return 0.0;
  }
  const double s = period_speed(deal, *a, period);
  // The loan engine's period takes the answer as a monthly rate; a speed in percent SMM is that
  // rate a hundred times over. Other units need the engine's prepayment-rate conversion and,
  // for the script and original-balance units, an engine that honours the unit the answer is in.
  if ((a->cfa_speed_type & 0xff) != OCMOSPDT_SMM) {
    cm_not_supported(deal, "Speed units other than SMM of a converted run", "cm_convert_prep_rate");
    return 0.0;
  }
  return s / 100.0;
}

bool cm_is_conv2pmt_run(cmop deal) {
  const auto own = reinterpret_cast<cmo_pmt_prepay_fcn>(ocmo_cf_conv2pmt_prepay_fcn);
  return cm_pmt_prepay_fcn(deal) == own;
}
