// ocmo_get_collat_cf and its two drivers: the caller's pool and collateral cash-flow callbacks,
// installed on the deal and called from inside its collateral runs.
#include "api/ocmo_collat_cf.h"

#include "api/foundation/entry_shell.h"
#include "api/support/collat_cf_hooks.h"
#include "api/support/loancf_view.h"
#include "collateral/run/loancf_vects.h"
#include "deal/errors/errdie.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/run_fields.h"
#include "deal/threads/thread_access.h"
#include "util/restore_on_exit.h"

const char OCMO_MSG_POOL_CF_OUTSIDE_RUN[] = "OCMO_POOL_CF_DRIVER: call must be within OCMO_CASHFLOWS";
const char OCMO_MSG_COLL_CF_OUTSIDE_RUN[] = "OCMO_COLL_CF_DRIVER: call must be within OCMO_CASHFLOWS";

namespace {

// The handle's run stage while a run pays.
constexpr int32_t kRunPaying = 3;
// The run kind of the re-run that computes class forecasts: no host callback then.
constexpr uint8_t kClassForecastRun = 2;

// Whether a driver may call the host: inside a paying run, or in payment-by-payment mode. A
// class-forecast re-run calls no host at all.
enum class driver_call : uint8_t { call, skip, outside };

driver_call may_call(OCMO *handle) {
  if (handle->ocmo_run_stage == kRunPaying &&
      handle->ocmo_cmop->run.class_pv_mode == kClassForecastRun)
    return driver_call::skip;
  if (handle->ocmo_run_stage != kRunPaying && handle->ocmo_pmt_to_pmt_mode == 0)
    return driver_call::outside;
  return driver_call::call;
}

// Installs the hooks for the host's callbacks (either may be NULL), and gives the family its
// per-loan vectors while a pool callback is installed (frees them otherwise), wired to the
// handle's view.
void install(OCMO *handle, ocmo_pool_cf_callback pool_cf, ocmo_coll_cf_callback coll_cf) {
  cmop deal = handle->ocmo_cmop;
  cmo_set_pool_coll_cf_fcn(handle, deal, pool_cf ? &cmo_ipool_cf_fcn : nullptr,
                           coll_cf ? &cmo_icoll_cf_fcn : nullptr);
  handle->ocmo_pool_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(pool_cf);
  handle->ocmo_coll_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(coll_cf);
  mb *block = cm_thread_get_pool_mbp(deal);
  cmoenv *env = cm_thread_get_cmoenvp(deal);
  cm_alloc_loancf_vects_mbp(deal, block, env, pool_cf ? 0 : 1, 1);
  cm_set_loancf_vects_mbp(handle, deal, block, env);
}

// A pool of a pool worker's copy carries the copy's handle; the host sees the handle of the deal
// the copy was made from while its callback runs, and the copy's handle comes back afterwards.
struct pool_handle_switch {
  pool *pip;
  OCMO *saved;
  explicit pool_handle_switch(pool *p) : pip(p), saved(p ? p->pi_ocmop : nullptr) {
    if (!saved || !saved->ocmo_cmop) return;
    const cmop parent = saved->ocmo_cmop->th.worker_parent;
    if (parent && parent->ocmop) pip->pi_ocmop = parent->ocmop;
  }
  ~pool_handle_switch() {
    if (pip) pip->pi_ocmop = saved;
  }
  pool_handle_switch(const pool_handle_switch &) = delete;
  pool_handle_switch &operator=(const pool_handle_switch &) = delete;
};

} // namespace

extern "C" OCMO_API void ocmo_get_collat_cf(OCMO *ocmop, ocmo_pool_cf_callback pool_cf,
                                            ocmo_coll_cf_callback coll_cf) {
  using provider = void (*)(OCMO *, ocmo_pool_cf_callback, ocmo_coll_cf_callback);
  ocmo_entry_spec spec{"OCMO_GET_COLLAT_CF", "ocmo_get_collat_cf", ocmo_outsrc_rule::slot,
                       OUTSRC_GET_COLLAT_CF};
  spec.rump_prefix = "OCMO_GET_COLLAT_CF";
  ocmo_entry(
      ocmop, spec, [&] { install(ocmop, pool_cf, coll_cf); },
      [&](ocmo_callback_fcn f) { reinterpret_cast<provider>(f)(ocmop, pool_cf, coll_cf); });
}

// Arms no trap of its own: an error of the host's callback reaches the run's entry point.
extern "C" OCMO_API void ocmo_pool_cf_driver(OCMO *ocmop, pool *pip, int32_t value,
                                             double *principal, double *interest,
                                             double *cashflow, double *balance, int32_t period) {
  ocmo_entry_deal(ocmop, "OCMO_POOL_CF_DRIVER");
  switch (may_call(ocmop)) {
  case driver_call::skip:
    return;
  case driver_call::outside: {
    // Recorded with the user-raised code: a run raises it once the hook returns; called from
    // the caller's own code it stays until the next entry point clears it.
    ERRINFO info{};
    info.errmsg = const_cast<char *>(OCMO_MSG_POOL_CF_OUTSIDE_RUN);
    ocmo_raise_errdie(ocmop, &info);
    return;
  }
  case driver_call::call:
    break;
  }
  const auto host = reinterpret_cast<ocmo_pool_cf_callback>(ocmop->ocmo_pool_cf_fcn);
  if (!host) return;
  // The flag is the one of the deal (or worker copy) that owns the pool record.
  cmop owner = pip && pip->pi_ocmop ? pip->pi_ocmop->ocmo_cmop : ocmop->ocmo_cmop;
  const cm_restore_on_exit<uint8_t> inside(cm_collat_run(owner).ovrd.in_pool_cf, uint8_t{1});
  const pool_handle_switch as_parent(pip);
  // The deal the host reaches through the switched handle is inside the callback too.
  cmop shown = pip && pip->pi_ocmop ? pip->pi_ocmop->ocmo_cmop : owner;
  const cm_restore_on_exit<uint8_t> inside_shown(cm_collat_run(shown).ovrd.in_pool_cf, uint8_t{1});
  host(ocmop, pip, value, principal, interest, cashflow, balance, period, 0, 0);
}

extern "C" OCMO_API int32_t ocmo_coll_cf_driver(OCMO *ocmop, pool *pip, int32_t value,
                                                double *principal, double *interest,
                                                double *cashflow, double *balance,
                                                int32_t period) {
  cmop deal = ocmo_entry_deal(ocmop, "OCMO_COLL_CF_DRIVER");
  switch (may_call(ocmop)) {
  case driver_call::skip:
    return kClassForecastRun;
  case driver_call::outside:
    if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0) {
      cm_errdie(deal, 0, nullptr, OCMO_MSG_COLL_CF_OUTSIDE_RUN, "", "");
      return 0;
    }
    break;
  case driver_call::call:
    break;
  }
  const auto host = reinterpret_cast<ocmo_coll_cf_callback>(ocmop->ocmo_coll_cf_fcn);
  return host ? host(ocmop, pip, value, principal, interest, cashflow, balance, period, 0, 0) : 0;
}
