// The payment-by-payment set-up ocmo_set_pmt_to_pmt_mode: with a prepayment callback it puts
// the deal into the mode, primes every index with a first rate from the index callback, sets
// up the collateral and the results store and starts the run (month 1 next); with a NULL
// callback it takes the deal out of the mode again.
#include <cstring>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/handle/cashflows_run.h"
#include "api/handle/cashflows_scenarios.h"
#include "api/handle/first_period_run.h"
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "api/handle/tranche_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "api/recorder/call_recorder.h"
#include "api/support/index_forecasts.h"
#include "api/support/pool_count.h"
#include "api/support/poolmbs_deal.h"
#include "api/support/pool_scenario_info.h"
#include "api/support/pool_speeds.h"
#include "api/support/results_store.h"
#include "api/support/run_settings.h"
#include "api/support/run_validation.h"
#include "clock/index_cells.h"
#include "collateral/run/child_runs.h"
#include "collateral/run/pmt_to_pmt_pool_engine.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/record/deal_vectors.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/index_subnames.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/store_choice.h"
#include "payment/interest/store_scenarios.h"
#include "payment/period/one_period.h"
#include "payment/period/period_steps.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "payment/period/run_init.h"

const char CMO_MSG_PMT_NOT_ALLOWED[] = "OCMO_SET_PMT_TO_PMT_MODE not allowed for this type of deal";
const char CMO_MSG_PMT_RUMP[] =
    "OCMO_SET_PMT_TO_PMT: attempt to use \"rump\" ocmo;  may only use topmost deal ocmo.";
const char CMO_MSG_PMT_TOPDEAL_ONLY[] =
    "OCMO_SET_PMT_TO_PMT_MODE: Not allowed for re-remic deal %.200s with "
    "ocmomisc_pars_topdeal_only=%d ";
const char CMO_MSG_PMT_STORAGETYPE[] =
    "OCMO_SET_PMT_TO_PMT_MODE: cashflow_storagetype argument must be OCMOCFS_MEMSTORE or tranche#";

namespace {

const char kPrefix[] = "OCMO_SET_PMT_TO_PMT_MODE:";
// The provider slot of an outsourced handle; its answer other than 0 refuses the deal.
constexpr int32_t kOutsrcSlot = 12;
using provider_fcn = int (*)(OCMO *, long, ocmo_pmt_prepay_fcn_t, ocmo_pmt_index_fcn_t, int32_t,
                             int32_t);

// The sub-name the index callback sees for an index without sub-indexes; the handle only reads it.
char kNoName[] = "NONAME";

struct pmt_setup {
  OCMO *h = nullptr;
  cmop deal = nullptr;
  bool top = true;
  long run_arg = 0;
  ocmo_pmt_prepay_fcn_t prepay = nullptr;
  ocmo_pmt_index_fcn_t index = nullptr;
  int32_t storage = 0;
  bool prime = true;     // the index forecasts get their first rate from the index callback
  bool recorded = false; // the CALL record was written: the set-up closes it
};

bool refuse(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  return false;
}

// The tranche of the storage code and the reduced handle of a child deal, refused before the
// call is recorded. A parent that runs the child as its collateral may use the child's handle.
bool accepted(pmt_setup &s) {
  if (!cm_cf_storage_of_tranche(s.deal, s.storage)) return false;
  const bool run_as_collateral = s.deal->collrun && s.deal->collrun->running_for_parent;
  if (s.h->ocmo_parent_ocmop && !run_as_collateral) return refuse(s.deal, CMO_MSG_PMT_RUMP);
  return true;
}

// The library's own prepayment functions: the converted full run's and the first-period run's,
// whose callers set the mode up themselves.
bool own_prepay(const pmt_setup &s) {
  return s.prepay == ocmo_cf_conv2pmt_prepay_fcn || s.prepay == fake_pmt_to_pmt_prepay_fcn;
}

// The handle and arguments 2 to 5; the index option is not recorded. A set-up the library makes
// with its own prepayment function belongs to the recorded call that made it.
void record_call(pmt_setup &s) {
  if (s.h->ocmo_parent_ocmop || own_prepay(s) || !isr_recording_active(s.h)) return;
  isr_record_step_settings(s.h, ISR_CALL_SET_PMT_TO_PMT_MODE, ISR_DEST_SET, nullptr);
  isr_record_call(s.h, ISR_CALL_SET_PMT_TO_PMT_MODE, static_cast<void *>(s.h), s.run_arg,
                  reinterpret_cast<void *>(s.prepay), reinterpret_cast<void *>(s.index), s.storage,
                  static_cast<void *>(nullptr));
  s.recorded = true;
}

// The scenario, the re-securitisation refusal and the run parameters.
bool checked(pmt_setup &s) {
  cmop deal = s.deal;
  const int32_t scenario = cm_run_scenario(deal);
  if (!cmoi_check_ith_scenario(deal, scenario)) return false;
  cmoi_ith_scenario(deal, scenario, nullptr);
  if (cm_deal_collat_not_parsed(deal) && s.h->ocmo_cashflows_force_conv2pmt == 0) {
    cm_errdief(deal, 0, CMO_MSG_PMT_TOPDEAL_ONLY, deal->deal_name.c_str(), deal->topdeal_only);
    return false;
  }
  return cmoi_validate_cashflows_parameters(deal, s.storage, kPrefix) != 0;
}

// What the caller's assumptions aggregate over groups of pools: defaults, prepayments or
// delinquencies.
bool aggregates(const cfassum &a) {
  const int32_t loss = a.cfa_loss_type;
  return loss == OCMODEFAULT_VAGGMDR || loss == OCMODEFAULT_VORIGAGGMDR ||
         loss == OCMODEFAULT_VFWDAGGMDR || a.cfa_speed_type == OCMOSPDT_VORIGAGGSMM ||
         a.cfa_delinq_type == OCMODELINQTYPE_AGG;
}

// The prepayment callback the deal tree runs with. When the top deal keeps a private copy of
// the assumptions, the wrapper calls the caller's callback and then refreshes the copy, so that
// what the callback changes on the handle reaches the next pool. The library's own functions
// are installed as they are.
cmo_pmt_prepay_fcn installed_callback(const pmt_setup &s) {
  if (!s.prepay) return nullptr;
  cmop top = cm_thread_get_matriarch_cmop(s.deal);
  if (!top->run.deal_determined_assumptions || own_prepay(s))
    return reinterpret_cast<cmo_pmt_prepay_fcn>(s.prepay);
  top->pmt2pmt_saved_prepay_fcn = reinterpret_cast<cmo_pmt_prepay_fcn>(s.prepay);
  return reinterpret_cast<cmo_pmt_prepay_fcn>(ocmo_wrap_pmt2pmt_prepay_fcn);
}

// The deal into the mode (or out of it); false when a refusal came back.
bool switch_mode(pmt_setup &s) {
  cmop deal = s.deal;
  s.h->ocmo_pmt_to_pmt_mode = s.prepay ? 1 : 0;
  s.h->ocmo_pmt_to_pmt_last_month = 0;
  if (cm_thread_get_matriarch_cmop(deal)->run.deal_determined_assumptions) cm_update_cmo_ocmo_cfassump(deal);
  // The run's penalty setting, the scenario's per-pool settings and its loss assumptions reach
  // the deal tree as a full run's set-up hands them over, so that the months default as the
  // full run does.
  if (!cm_cf_set_pool_scenario(deal, s.h->ocmo_cfassum)) return false;
  cm_set_pmt2pmt_pool_scenario_fcn(cm_set_loan_misc_scenario_info_for_poolcf);
  // The caller's loan-governance callback is the handle's as it stands now: one cleared since an
  // earlier run is not called any more.
  deal->run.govern_loancf_fcn = reinterpret_cast<void *>(s.h->ocmo_opinfo_govern_loancf_fcn);
  if (deal->hdr.agency_pool_deal) {
    cmoi_setup_poolmbs_deal(s.h, deal);
    s.h->ocmo_collat_nmonths = cmo_setup_collat_cf(deal, 1);
    ocmo_fill_tranche_info(s.h, deal);
  }
  cm_set_pmt_to_pmt_mode(deal, installed_callback(s), aggregates(s.h->ocmo_cfassum));
  return true;
}

// The results of earlier runs are dropped unless the caller keeps scenarios; then the run
// settings of the handle reach the deal.
void reset_stores_and_settings(pmt_setup &s) {
  if (!s.top) return;
  cmop deal = s.deal;
  const OCMO *th = cm_thread_get_matriarch_cmop(deal)->ocmop ? cm_thread_get_matriarch_cmop(deal)->ocmop : s.h;
  cmo_store_fields &st = deal->store;
  if (st.v_scen_dskiop.empty() || (!th->ocmo_ith_scenario && !th->ocmo_retain_scenarios)) {
    for (int32_t slot = 0; slot < static_cast<int32_t>(st.v_scen_dskiop.size()); ++slot)
      cm_free_scen_dskio(deal, slot);
    st.v_scen_dskiop.clear();
    st.n_scen_dskiop = 0;
    ocmo_memstore_ith_scenario(s.h, 0);
  }
  if (cmo_iset_cf_stuff_from_handle(deal, s.h)) ocmo_fill_tranche_info(s.h, deal);
}

// One forecast of the maximum run length for the index (or its sub-index), its first cell the
// callback's rate. The later cells count as not filled yet: the month's look-ups ask the
// callback for each of them when they first read it.
void prime_one(pmt_setup &s, int32_t index, char *subname) {
  cmop deal = s.deal;
  OCMO *h = s.h;
  OCMO_INDEX_FCAST fc{};
  if (h->ocmo_index_fcastp) fc = *h->ocmo_index_fcastp;
  fc.inf_index_fcast_method = OCMOINDEX_FCAST_BY_PERIOD;
  fc.inf_nindex_rates = deal->vect_len;
  fc.inf_vindex_rates = nullptr;
  const bool whole = cm_is_whole_index_name(subname);
  cmo_iset_index_forecast(deal, index, whole ? nullptr : subname, &fc);
  h->ocmo_index_current_subname = subname;
  cmo_vindex_info *rec = deal->vindex_info[index];
  cmo_index_vector *v = rec->fc.ix_vect;
  const double rate = cm_index_callback_cell(deal, index, 0, v);
  if (!v) return;
  if (v->iv_values && v->iv_count > 0) v->iv_values[0] = rate;
  rec->fc.ix_filled = 0;
  if (cmifcast *f = cm_subname_to_cmifcast(deal, index, whole ? kNoName : subname))
    f->fc_filled = 0;
}

// Every index in use gets its forecast, per sub-index where it has them.
void prime_indexes(pmt_setup &s) {
  OCMO *h = s.h;
  h->ocmo_pmt_to_pmt_index_fcn = reinterpret_cast<ocmo_callback_fcn>(
      s.index ? s.index : fake_pmt_to_pmt_index_fcn);
  h->ocmo_pmt_to_pmt_mode = OCMO_PMT_TO_PMT_ASKS_INDEXES;
  cmop deal = s.deal;
  for (int32_t i = 0; deal->vindex_info && i <= deal->cmo_nindex_info; ++i) {
    const cmo_vindex_info *rec = deal->vindex_info[i];
    if (!rec || rec->use.cmi_used == 0) continue;
    cm_clear_index_forecasts(deal, i);
    bool asked = false;
    for (cmihist *sub = rec->use.cmi_histp; sub; sub = sub->cmihist_next) {
      if (cm_is_whole_index_name(sub->cmihist_name)) continue;
      prime_one(s, i, sub->cmihist_name);
      asked = true;
    }
    if (!asked) prime_one(s, i, kNoName);
  }
}

// The caller's progress callback before the run starts; true when it asks to stop.
bool progress_says_stop(pmt_setup &s) {
  const OCMO *th = cm_thread_get_matriarch_cmop(s.deal)->ocmop;
  if (!s.top || s.deal->creator || !th || !th->ocmo_loan_progress_fcn) return false;
  const auto fcn = reinterpret_cast<ocmo_loan_progress_fcn_t>(th->ocmo_loan_progress_fcn);
  int32_t answer = 0;
  cm_call_user_callback(s.deal, [&] {
    answer = fcn(s.h, 0, OCMO_PROGRESS_RUN_START, 0, 1, 0, 0, 0, 0, 0);
  });
  return answer != 0;
}

// The results store of a child deal set up through its own handle: while its top deal is not in
// the mode itself, the child keeps the period records its parents read. Every deal keeps
// scenarios (cm_run_scenario), so the store is set up again for every run; the child's handle
// runs scenario 0.
void set_up_child_store(pmt_setup &s) {
  cmop top = cm_thread_get_matriarch_cmop(s.deal);
  if (!cm_pmt_prepay_fcn(top)) {
    cmo_set_pay_tranches_for_child(s.deal, s.storage);
    cm_init_cmoio(s.deal, 0, nullptr);
  }
  s.h->ocmo_ith_scenario = 0;
}

// The other deals of a top deal's tree in the mode: each keeps every tranche's period records
// for the parents that read them, in the run's scenario, pays up to the last period its store
// holds (as in a full run), and starts the run with no period paid, so that its first
// payment-by-payment run brings it to its top deal.
void set_up_family(pmt_setup &s) {
  if (!cm_pmt_prepay_fcn(s.deal)) return;
  const int32_t scenario = cm_run_scenario(s.deal);
  for (cmop d = s.deal->next_in_tree; d; d = d->next_in_tree) {
    cmo_set_pay_tranches_for_child(d, OCMOCFS_MEMSTORE);
    cmoi_ith_scenario(d, scenario, nullptr);
    cm_init_cmoio(d, 0, nullptr);
    d->clock.endper = d->store.store_lastper;
    cm_reset_pmt_to_pmt_child_run(d);
  }
}

// A child run as its parent's collateral while the top deal is not in the mode is brought to its
// top deal's clock now; false when that failed and the error came back (the run does not start).
bool init_child_known_cf(pmt_setup &s) {
  cmop top = cm_thread_get_matriarch_cmop(s.deal);
  if (cm_collat_run(s.deal).running_for_parent && !cm_pmt_prepay_fcn(top))
    return cm_init_child_known_cf(top, s.deal);
  return true;
}

// The collateral, the results store of the run and the run's start. A child, and a top deal
// without a closing schedule, pay up to the last period the store holds, as a full run does.
void start_run(pmt_setup &s) {
  cmop deal = s.deal;
  OCMO *h = s.h;
  h->ocmo_collat_nmonths = cmo_setup_collat_cf(deal, 1);
  deal->collat_nmonths = h->ocmo_collat_nmonths;
  if (s.top) {
    cm_ocmoio_set(h, s.storage);
    cm_init_cmoio(deal, 0, nullptr);
  } else {
    set_up_child_store(s);
  }
  if (!(s.top && deal->closing_sched_flag)) deal->clock.endper = deal->store.store_lastper;
  ocmo_memstore_ith_scenario(h, 0);
  if (s.top)
    set_up_family(s);
  else if (!init_child_known_cf(s))
    return;
  if (progress_says_stop(s)) return;
  cm_payinit(deal, 1);
  if (!cm_period_services_built(deal)) return;
  deal->pmt2pmt_month_offset = deal->curper - 1;
  deal->pmt2pmt_month = 0;
  if (s.recorded) isr_record_end_call(h, ISR_CALL_SET_PMT_TO_PMT_MODE);
}

void set_up(pmt_setup &s, const char *index_option) {
  if (!accepted(s)) return;
  record_call(s);
  if (!checked(s)) return;
  s.prime = !(index_option && std::strcmp(index_option, OCMO_PMT_KEEP_INDEX_OPTION) == 0);
  if (!switch_mode(s)) return;
  // A run paid month by month before this one leaves none of its run flags behind.
  cm_clear_pmt2pmt_run_flags(s.deal);
  reset_stores_and_settings(s);
  OCMO *h = s.h;
  if (!s.prepay) {
    h->ocmo_pmt_to_pmt_index_fcn = nullptr;
    cmo_setup_collat_cf(s.deal, 1);
    if (s.recorded) isr_record_end_call(h, ISR_CALL_SET_PMT_TO_PMT_MODE);
    return;
  }
  const bool checks_on = cm_thread_get_cmoerrp(s.deal)->errchk_level >= 0;
  if (s.storage < 0 && s.storage != OCMOCFS_MEMSTORE && checks_on) {
    refuse(s.deal, CMO_MSG_PMT_STORAGETYPE);
    return;
  }
  h->ocmo_pmt_to_pmt_cf_storagetype = s.storage;
  if (s.prime) prime_indexes(s);
  h->ocmo_pmt_to_pmt_mode = 1;
  start_run(s);
}

} // namespace

extern "C" OCMO_API void ocmo_set_pmt_to_pmt_mode(OCMO *ocmop, long run_arg,
                                                  ocmo_pmt_prepay_fcn_t prepay_fcn,
                                                  ocmo_pmt_index_fcn_t index_fcn,
                                                  int32_t cashflow_storagetype,
                                                  const char *index_option) {
  const ocmo_entry_spec spec{"OCMO_SET_PMT_TO_PMT_MODE", "ocmo_set_pmt_to_pmt_mode",
                             ocmo_outsrc_rule::slot, kOutsrcSlot};
  ocmo_entry(
      ocmop, spec,
      [&] {
        cmop deal = ocmop->ocmo_cmop;
        pmt_setup s{ocmop, deal, deal->parent == nullptr, run_arg, prepay_fcn, index_fcn,
                    cashflow_storagetype};
        set_up(s, index_option);
      },
      [&](ocmo_callback_fcn f) {
        const int answer = reinterpret_cast<provider_fcn>(f)(ocmop, run_arg, prepay_fcn, index_fcn,
                                                             cashflow_storagetype, 0);
        if (answer != 0) refuse(ocmop->ocmo_cmop, CMO_MSG_PMT_NOT_ALLOWED);
      });
}
