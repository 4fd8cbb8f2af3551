// The preparation of a cash-flow run: everything between the entry shell and the run start.
#include <algorithm>
#include <cstring>
#include <vector>

#include "api/tax/tax_cashflows.h"
#include "api/handle/call_start.h"
#include "api/handle/cashflows_run.h"
#include "api/handle/speed_types.h"
#include "api/ocmo_speeds.h"
#include "api/recorder/call_recorder.h"
#include "api/support/pool_count.h"
#include "collateral/prepaymodels/run_hooks.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/collat_run_fields.h"
#include "symbols/collateral/no_activity.h"

const char CMO_MSG_CF_TOPDEAL_ONLY[] =
    "OCMO_CASHFLOWS: Not allowed for re-remic deal %.200s with ocmomisc_pars_topdeal_only=%d ";
const char CMO_MSG_CF_RECURSIVE[] = "OCMO_CASHFLOWS: can't run CF because of recursive reference";
const char CMO_MSG_CF_RUMP[] =
    "OCMO_CASHFLOWS: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo.";
const char CMO_CF_PREFIX[] = "OCMO_CASHFLOWS:";

// The no-activity mode that saves the current settings.
constexpr int32_t kNoActSave = 1;
// A recorded speed vector holds at most this many speeds.
constexpr int32_t kMaxRecordedSpeeds = 1200;

namespace {

// A refusal of the run; true when it came back (taken by a trap), so the run ends all the same.
bool refuse(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  return true;
}

// Runs refused before anything changes. The recursive-reference mark is set by the parse of child deals, which no deal
// reaches yet: a deal that names child deals does not open.
bool refused_at_start(cmo_cf_run &r) {
  if (cm_deal_collat_not_parsed(r.deal) && cm_cf_caller_collateral(r.deal) == 0) {
    cm_errdief(r.deal, 0, CMO_MSG_CF_TOPDEAL_ONLY, r.deal->deal_name.c_str(),
               r.deal->topdeal_only);
    return true;
  }
  return false;
}

// The caller's start hook: it sees marker callbacks in the handle; what it leaves there, or the handle's
// previous callbacks when it left the markers, become the run's.
void call_start_hook(cmo_cf_run &r) {
  if (!r.top || !r.deal->altu || !r.deal->altu->altu_call_start_fcn) return;
  cfassum &a = r.h->ocmo_cfassum;
  const ocmo_prepay_fcn_t prev_prepay = a.cfa_prepay_fcn;
  const ocmo_index_fcn_t prev_index = a.cfa_index_fcn;
  a.cfa_prepay_fcn = ocmo_cashflows_dummy_prepay_fcn;
  a.cfa_index_fcn = ocmo_cashflows_dummy_index_fcn;
  ocmo_invoke_call_start(nullptr, r.h, OCMOCALLSTART_CASHFLOWS);
  const bool prepay_kept = a.cfa_prepay_fcn == ocmo_cashflows_dummy_prepay_fcn;
  const bool index_kept = a.cfa_index_fcn == ocmo_cashflows_dummy_index_fcn;
  r.prepay_fcn = prepay_kept ? prev_prepay : a.cfa_prepay_fcn;
  r.index_fcn = index_kept ? prev_index : a.cfa_index_fcn;
}

// The tranche of a number, walking the deal's list; a number above the highest raises
// "Bad tranche# %d " (NULL when the error comes back).
trp tranche_of(cmop deal, int32_t trno) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  cm_tranche_errdieno(deal, trno);
  return nullptr;
}

// A pseudo tranche that a DEFINE made up of the blocks of other tranches.
bool defined_pseudo_tranche(const tranche *t) {
  return t->t_kind == CMO_TK_PSEUDO && t->t_blocks != nullptr;
}

// The saved state of a top deal's run and the storage of its cash flows.
bool save_and_choose_storage(cmo_cf_run &r) {
  if (r.top) {
    std::memcpy(r.saved_credit_words, r.h->ocmo_cfassum.cfa_words2, sizeof r.saved_credit_words);
    cmo_reset_assum_no_activity(r.deal, 0, kNoActSave, &r.deal->noact_saved, 0);
  }
  if (!cm_cf_storage_of_tranche(r.deal, r.storage)) return false;
  r.saved_conv2pmt = r.h->ocmo_cashflows_force_conv2pmt;
  r.saved = true;
  return true;
}

bool taxable(const cmo_cf_run &r) {
  return r.top && r.deal->altu && r.deal->altu->altu_run_taxable_cf &&
         r.end_period != OCMO_CASHFLOWS_TAXABLE_PRICING_RUN;
}

// The run's assumptions adjusted and stored.
bool adjust_and_store_assumptions(cmo_cf_run &r) {
  if (!r.deal->store.in_child_run && r.h->ocmo_parent_ocmop) {
    refuse(r.deal, CMO_MSG_CF_RUMP);
    return false;
  }
  r.n_speeds = std::min(r.n_speeds, r.deal->vect_len);
  ppmdl_3rd_party_insert(r.h, &r.speed_type, &r.n_speeds, &r.vspeeds, &r.prepay_fcn);
  if (!cmoi_check_ith_scenario(r.deal, cm_run_scenario(r.deal))) return false;
  cmoi_ith_scenario(r.deal, cm_run_scenario(r.deal), nullptr);
  // A refusal taken by a trap leaves the type as given, as a negative check level does.
  if (r.top) valid_speed_type(r.deal, r.speed_type, CMO_CF_PREFIX);
  cfassum &a = r.h->ocmo_cfassum;
  a.cfa_speed_type = r.speed_type;
  a.cfa_n_speeds = r.n_speeds;
  a.cfa_vspeeds = r.vspeeds;
  a.cfa_index_fcn = r.index_fcn;
  a.cfa_prepay_fcn = r.prepay_fcn;
  return true;
}

// The recording of the call: its settings, its speed vector and its CALL record. The vector is recorded
// from a copy of at most kMaxRecordedSpeeds speeds whose entry 0 is 0, and the CALL names that
// copy; a null vector is recorded as absent.
bool record_call(cmo_cf_run &r) {
  if (r.h->ocmo_parent_ocmop || !isr_recording_active(r.h)) return true;
  isr_record_step_settings(r.h, ISR_CALL_CASHFLOWS, ISR_DEST_SET, nullptr);
  const int32_t n = std::clamp(r.n_speeds, 0, kMaxRecordedSpeeds);
  std::vector<double> copy(static_cast<size_t>(n) + 1, 0.0);
  if (r.vspeeds) std::copy(r.vspeeds + 1, r.vspeeds + 1 + n, copy.begin() + 1);
  double *speeds = r.vspeeds ? copy.data() : nullptr;
  isr_record_vect(r.h, ISR_DEST_SET_VECT, nullptr, ISR_CALL_CASHFLOWS, 5, ISR_VECT_DBL, speeds,
                  nullptr, nullptr, n + 1, nullptr);
  isr_record_call(r.h, ISR_CALL_CASHFLOWS, static_cast<void *>(r.h), r.end_period, r.speed_type,
                  r.n_speeds, static_cast<void *>(speeds), reinterpret_cast<void *>(r.prepay_fcn),
                  reinterpret_cast<void *>(r.index_fcn), r.storage, static_cast<void *>(nullptr));
  r.recorded = true;
  return true;
}

// The handle's copies of the run's assumptions refreshed.
void refresh_assumption_copies(cmo_cf_run &r) {
  if (!r.top) return;
  cmo_update_cfassum_ptrs(r.deal, 0);
  if (!r.deal->run.deal_determined_assumptions) return;
  cm_update_cmo_ocmo_cfassump(r.deal);
  if (!r.prepay_fcn) r.prepay_fcn = r.h->ocmo_cfassum.cfa_prepay_fcn = ocmo_dummy_speed_fcn;
}

} // namespace

bool cm_cf_storage_of_tranche(cmop deal, int32_t &storage) {
  if (storage <= 0) return true;
  const trp t = tranche_of(deal, storage);
  if (!t) return false;
  if (defined_pseudo_tranche(t)) storage = OCMOCFS_MEMSTORE;
  return true;
}

bool cm_cf_missing(cmop deal, const char *what, const char *name) {
  cm_not_supported(deal, what, name);
  return false;
}

int32_t cm_cf_caller_collateral(cmop deal) {
  return deal->collrun ? std::max(deal->collrun->override_nper, 0) : 0;
}

bool cm_cf_prepare(cmo_cf_run &r) {
  if (refused_at_start(r)) return false;
  call_start_hook(r);
  if (!save_and_choose_storage(r)) return false;
  if (taxable(r)) {
    // The taxable run replaces the normal one: it makes its own pricing run on the handle.
    ocm_tax_cashflows(r.h, r.end_period, r.speed_type, r.n_speeds, r.vspeeds, r.prepay_fcn,
                      r.index_fcn, r.storage, nullptr);
    return false;
  }
  if (!adjust_and_store_assumptions(r) || !record_call(r)) return false;
  refresh_assumption_copies(r);
  cm_cf_start_threads(r);
  return true;
}
