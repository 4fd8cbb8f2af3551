// ocmo_apply_collat_transact_set: applies a numbered set of collateral transactions from a CDX
// file to an opened deal, or undoes the latest sets, and reinstalls the deal's pool list so that
// the next run uses the changed collateral.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_collat_utility.h"
#include "api/recorder/call_recorder.h"
#include "api/support/transact_sets.h"
#include "clock/update_history.h"

namespace {

// The error value of the call.
constexpr int kFailed = 2;

int32_t transact_set_work(OCMO *h, const char *cdx_fn, const char *cdx_mem, int process_type,
                          int transact_set_num, void *transact_opt) {
  const bool recorded = isr_recording_active(h);
  if (recorded)
    isr_record_call(h, ISR_CALL_APPLY_COLLAT_TRANSACT_SET, static_cast<void *>(h),
                    cdx_fn ? cdx_fn : ISR_NULL_TEXT, static_cast<const void *>(cdx_mem),
                    process_type, transact_set_num, transact_opt);
  cmop deal = h->ocmo_cmop;
  // The transactions work on the collateral as parsed: a prepared or finished run is undone.
  if (h->ocmo_run_stage > 1) cm_reset_collat_to_step_parse(deal);
  const int32_t result =
      cmoi_apply_collat_transact_set(deal, cdx_fn, cdx_mem, process_type, transact_set_num);
  h->ocmo_last_transact_set = deal->transact.nsets;
  if (recorded) isr_record_end_call(h, ISR_CALL_APPLY_COLLAT_TRANSACT_SET);
  return result;
}

} // namespace

extern "C" OCMO_API int ocmo_apply_collat_transact_set(OCMO *ocmop, const char *cdx_fn,
                                                       const char *cdx_mem, int process_type,
                                                       int transact_set_num, void *transact_opt) {
  int32_t result = 0;
  ocmo_entry_spec spec{"OCMO_APPLY_COLLAT_TRANSACT_SET", "ocmo_apply_collat_transact_set",
                       ocmo_outsrc_rule::refused};
  spec.rump_prefix = "OCMO_APPLY_COLLAT_TRANSACT_SET";
  const int rc = ocmo_entry(
      ocmop, spec,
      [&] {
        result = transact_set_work(ocmop, cdx_fn, cdx_mem, process_type, transact_set_num,
                                   transact_opt);
      },
      [](ocmo_callback_fcn) {});
  return rc == 0 ? result : kFailed;
}
