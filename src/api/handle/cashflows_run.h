// One call of ocmo_cashflows: its arguments as the run adjusts them, what it saves to put back,
// and its phases (preparation, set-up and the run proper, completion) in the order the run
// takes them.
#pragma once

#include <cstdint>

#include "api/ocmo_cashflows.h"
#include "api/support/results_store.h"
#include "deal/record/deal.h"

// The handle's credit-model words: the cfassum words after cfa_total_repayment_cap_defaults_frac,
// which a prepayment model may replace for a run.
constexpr int32_t CMO_N_CREDIT_MODEL_WORDS = 3;

struct cmo_cf_run {
  OCMO *h = nullptr;
  cmop deal = nullptr;
  bool top = true; // the deal has no parent deal
  long end_period = 0;
  int32_t speed_type = 0;
  int32_t n_speeds = 0;
  double *vspeeds = nullptr;
  ocmo_prepay_fcn_t prepay_fcn = nullptr;
  ocmo_index_fcn_t index_fcn = nullptr;
  int32_t storage = 0; // cashflow_storagetype
  // Saved at the start, put back at completion and, when the run fails or stops, by the run's
  // clean-up.
  int32_t saved_conv2pmt = 0;
  int32_t saved_credit_words[CMO_N_CREDIT_MODEL_WORDS] = {};
  bool saved = false;
  bool recorded = false; // the CALL record was written: completion writes its END_CALL
  bool converted = false; // the run was paid payment by payment: completion follows at once
};

// Messages of the run.
extern const char CMO_MSG_CF_TOPDEAL_ONLY[];    // "OCMO_CASHFLOWS: Not allowed for re-remic ..."
extern const char CMO_MSG_CF_RECURSIVE[];       // "OCMO_CASHFLOWS: can't run CF because of ..."
extern const char CMO_MSG_CF_RUMP[];            // "OCMO_CASHFLOWS: attempt to use \"rump\" ..."
extern const char CMO_MSG_CF_DAYCOUNT_VECTOR[]; // "OCMO_CASHFLOWS:  Can't run with forced ..."
extern const char CMO_MSG_CF_PMT_MODE[];        // "OCMO_CASHFLOWS:  Can't be called by ..."
extern const char CMO_CF_PREFIX[];              // "OCMO_CASHFLOWS:"
extern const char CMO_MSG_CF_FIRST_SPEED_LATE[]; // "\n Internal error: For deal %.200s ..."

// Raises "<what> <name> is not supported yet" for a part of the run not built yet; false, so
// that the run goes no further when the error comes back.
bool cm_cf_missing(cmop deal, const char *what, const char *name);

// A storage code above 0 names a tranche: a number above the highest raises "Bad tranche# %d ",
// and a pseudo tranche that a DEFINE made up of other tranches' blocks keeps every tranche
// (OCMOCFS_MEMSTORE). False when the error came back (taken by a trap).
bool cm_cf_storage_of_tranche(cmop deal, int32_t &storage);

// The collateral periods the caller gave through the collateral override (0: none).
int32_t cm_cf_caller_collateral(cmop deal);

// Preparation: the refusals, the call-start hook, the saves, the scenario, the speed type and
// the handle's assumptions, the assumption copies and the thread start. Returns false when the
// run goes no further (a refusal taken by a trap).
bool cm_cf_prepare(cmo_cf_run &r);

// The run's first-speed offset and its copy in the pool memory block back to 0, at the run's
// end whichever way it ends.
void cm_cf_clear_first_speed_offset(cmop deal);

// The payment-by-payment decision, the run start and its refusals. A run converted to payment by
// payment is paid whole here and marked `converted`. Returns false when the run goes no further.
bool cm_cf_start(cmo_cf_run &r);

// The deal-level set-up, speeds, index vectors, progress callback, run settings, results store,
// collateral run and period loop. Returns false when the run goes no further.
bool cm_cf_run_periods(cmo_cf_run &r);

// The handle's per-tranche results of a run that reached its end (cmo_icf_tranches) for the
// storage code's tranches.
void cm_cf_fill_tranche_results(OCMO *h, cmop deal, int32_t storage);

// The handle's tranche information again where the run's stages or interest conditions changed
// it (every tranche for a negative storage code, else that tranche). The texts an entry holds
// from the open are released before they are made again.
void cm_cf_refresh_tranche_info(OCMO *h, cmop deal, int32_t storage);

// Completion of a run that reached its end.
void cm_cf_complete(cmo_cf_run &r);

// Puts back what the run changed and saved: the conversion switch, the credit-model words.
void cm_cf_put_back(cmo_cf_run &r);

// The stop the run makes on request (the progress callback's non-zero answer): quiet, no message.
[[noreturn]] void cm_cf_stop(cmop deal);

// The thread start of a run of a deal with a thread control block: clears the workers' stop
// mark and first error and asks whether the run uses threads. 0: thread mode 0, the run goes on
// the caller's thread alone. 1: thread mode 2, a new frozen copy of the run's assumptions for
// the threads, the deal's and its worker copies' assumption holders emptied, every worker copy
// idle.
uint8_t cmo_thread_ocmo_cashflow_init(cmop deal);

// The run's threads: for a top deal with a thread control block, the results store is chosen and
// the thread start made; when it keeps threads, the caller's thread takes a slot and the deal lock
// and binds the slot. A failure gives back what was taken.
void cm_cf_start_threads(cmo_cf_run &r);

// The thread teardown of a run in thread mode 2 (nothing otherwise): every worker joined, the
// slot's error state carried back into the deal's record, the slot unbound and given back, the
// deal lock released, thread mode 0. Called on every way out of the run.
void cm_cf_thread_teardown(cmo_cf_run &r);

// The whole run paid period by period in payment-by-payment mode, each pool's rate from the
// run's speed assumptions; the arguments are those of ocmo_cashflows. Runs inside the run's
// error frame.
void ocmo_pmt_to_pmt_cashflows(OCMO *h, long end_period, int32_t speed_type, int32_t n_speeds,
                               double *vspeeds, ocmo_prepay_fcn_t prepay_fcn,
                               ocmo_index_fcn_t index_fcn, int32_t cashflow_storagetype);
