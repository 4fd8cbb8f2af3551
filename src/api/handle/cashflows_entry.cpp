// The public cash-flow run ocmo_cashflows: the order of its phases, its inner error frame and the
// markers it puts into the handle's callbacks while the call-start hook runs.
#include "api/foundation/entry_shell.h"
#include "api/handle/cashflows_run.h"
#include "deal/errors/error_frame.h"

namespace {

using cashflows_provider_fcn = void (*)(OCMO *, int32_t, int32_t, double *, ocmo_prepay_fcn_t,
                                        ocmo_index_fcn_t, int32_t);

// From the thread start on, a failure or a requested stop passes the run's clean-up, which puts
// back what the run changed, before the entry shell's error path.
void run_in_inner_frame(cmo_cf_run &r) {
  cm_with_error_frame(
      r.deal,
      [&] {
        if (!cm_cf_start(r)) return;
        if (!r.converted && !cm_cf_run_periods(r)) return;
        cm_cf_complete(r);
      },
      [&] {
        cm_cf_put_back(r);
        cm_cf_thread_teardown(r);
      });
}

// A run that ends before its completion (a refusal taken by a trap) tears its threads down too.
void cashflows_work(cmo_cf_run &r) {
  if (!cm_cf_prepare(r)) return;
  run_in_inner_frame(r);
  cm_cf_thread_teardown(r);
}

} // namespace

extern "C" OCMO_API void ocmo_cashflows_dummy_prepay_fcn(OCMO *, void *, int32_t, int32_t, int32_t,
                                                        double *) {}

extern "C" OCMO_API void ocmo_cashflows_dummy_index_fcn(OCMO *, int32_t) {}

extern "C" OCMO_API void ocmo_cashflows(OCMO *ocmop, long end_period, int32_t speed_type,
                                        int32_t n_speeds, double *vspeeds,
                                        ocmo_prepay_fcn_t prepay_fcn, ocmo_index_fcn_t index_fcn,
                                        int32_t cashflow_storagetype, void *) {
  const ocmo_entry_spec spec{"OCMO_CASHFLOWS", "ocmo_cashflows", ocmo_outsrc_rule::slot,
                             OUTSRC_CASHFLOWS};
  ocmo_entry(
      ocmop, spec,
      [&] {
        cmo_cf_run r;
        r.h = ocmop;
        r.deal = ocmop->ocmo_cmop;
        r.top = r.deal->parent == nullptr;
        r.end_period = end_period;
        r.speed_type = speed_type;
        r.n_speeds = n_speeds;
        r.vspeeds = vspeeds;
        r.prepay_fcn = prepay_fcn;
        r.index_fcn = index_fcn;
        r.storage = cashflow_storagetype;
        cashflows_work(r);
      },
      [&](ocmo_callback_fcn f) {
        reinterpret_cast<cashflows_provider_fcn>(f)(ocmop, speed_type, n_speeds, vspeeds,
                                                    prepay_fcn, index_fcn, cashflow_storagetype);
      });
}
