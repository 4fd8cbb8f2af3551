// The run proper of a cash-flow run: the payment-by-payment decision and the run start, then the
// deal-level set-up, speeds, index vectors, the progress callback, the run settings, the results
// store, the collateral run and the period loop.
#include "api/handle/cashflows_run.h"
#include "api/handle/cashflows_steps.h"
#include "api/handle/tranche_info.h"
#include "api/support/index_vectors.h"
#include "api/support/pool_scenario_info.h"
#include "api/support/pool_speeds.h"
#include "api/support/poolmbs_deal.h"
#include "api/support/run_settings.h"
#include "api/support/run_validation.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "collateral/prepaymodels/run_hooks.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/items/blocks.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "util/calendar.h"
#include "api/handle/cashflows_scenarios.h"
#include "payment/interest/store_scenarios.h"

const char CMO_MSG_CF_DAYCOUNT_VECTOR[] =
    "OCMO_CASHFLOWS:  Can't run with forced daycount method as OCMO_DAYCOUNT_VECTOR. Reset "
    "ocmo_cashflows_force_daycount_method";
const char CMO_MSG_CF_PMT_MODE[] =
    "OCMO_CASHFLOWS:  Can't be called by Pmt_to_pmt mode. Call OCMO_PAY_1PERIOD instead.";
const char CMO_MSG_CF_FIRST_SPEED_LATE[] =
    "\n Internal error: For deal %.200s apply_1st_speed_forecast_to_date %ld could not be later "
    "than ocmo_1st_speed_forecast %ld ";

namespace {

constexpr int32_t kDaycountVector = 7;             // OCMO_DAYCOUNT_VECTOR
constexpr int32_t kCollateralTrancheKind = 4;      // the handle's tranche kind of collateral
constexpr int32_t kStageOpened = 1;                // the handle's run stage after the opening

// Loss types of aggregate default rates, which the run makes only payment by payment.
bool aggregate_loss_type(int32_t type) {
  return type == OCMODEFAULT_VAGGMDR || type == OCMODEFAULT_VORIGAGGMDR ||
         type == OCMODEFAULT_VFWDAGGMDR;
}

// What makes the run go payment by payment. Setting the handle's
// conversion switch here is put back by the run's clean-up or completion. The deal's conversion
// bits record which aggregate types the run was prepared for: the pools' scenario set-up accepts
// them inside the caller's prepayment function only then.
bool needs_pmt_to_pmt(cmo_cf_run &r) {
  const cfassum &a = r.h->ocmo_cfassum;
  int32_t &force = r.h->ocmo_cashflows_force_conv2pmt;
  int32_t &bits = r.deal->run.conv_bits;
  bits = 0;
  if (aggregate_loss_type(a.cfa_loss_type)) bits |= CMO_CONV_AGG_LOSS;
  if (a.cfa_speed_type == OCMOSPDT_VORIGAGGSMM) bits |= CMO_CONV_AGG_SPEED;
  if (a.cfa_delinq_type == OCMODELINQTYPE_AGG) bits |= CMO_CONV_AGG_DELINQ;
  if (bits) force = 1;
  if (r.deal->run.class_pv_needed) force = 1;
  return force != 0 && cm_cf_caller_collateral(r.deal) == 0;
}

// The top deal's handle, whose first speed forecast date every deal of the tree runs by.
const OCMO *top_handle(const cmo_cf_run &r) {
  const cmo *top = r.deal;
  while (top->parent) top = top->parent;
  return top->ocmop ? top->ocmop : r.h;
}

// The run's first-speed offset, the signed whole months from the date
// through which a child deal applies its top deal's first speed to the first speed forecast
// date, and its copy in the pool memory block. A date after the forecast is reported at any
// error-checking level above 0; when the report is skipped the negative offset stands, and
// only the readers of the offset may decide how far back it reaches.
void set_first_speed_offset(cmo_cf_run &r) {
  cmop deal = r.deal;
  deal->first_speed_offset = 0;
  const int32_t child_date = deal->child_1st_speed_date;
  if (child_date && cm_cf_caller_collateral(deal) == 0) {
    const long forecast = top_handle(r)->ocmo_1st_speed_forecast;
    deal->first_speed_offset = modiff_yyyymmdd(static_cast<int32_t>(forecast), child_date);
    if (deal->first_speed_offset < 0) {
      if (deal->parent) {
        cm_cf_missing(deal, "First-speed offset of a child deal", "cm_reprocessed_collat_mark");
        return;
      }
      cm_graded_errdief(deal, 1, CMO_MSG_CF_FIRST_SPEED_LATE, deal->deal_name.c_str(),
                        static_cast<long>(child_date), forecast);
    }
  }
  if (deal->pool_mbp)
    deal->pool_mbp->hd.mb_1st_speed_offset = static_cast<int16_t>(deal->first_speed_offset);
}

// The pools' loan-engine work records of the previous run.
void release_work_records(cmop deal) {
  for (cmop d = deal; d; d = deal->parent ? nullptr : d->next_in_tree) {
    if (d->run.cmo_pi_workp_made)
      for (pool *p = d->run.pools; p; p = p->pi_next) cmombwork_free(d, &p->run.pi_workp);
    d->run.cmo_pi_workp_made = 0;
  }
}

// The index callback is asked only when a stored tranche depends on an index.
bool tranche_needs_index(const tranche *t) { return t->t_nidx_deps > 0; }

void drop_index_callback(cmo_cf_run &r) {
  if (r.storage == OCMOCFS_MEMSTORE) {
    for (const tranche *t = r.deal->items.cmo_trp_list; t; t = t->t_next)
      if (tranche_needs_index(t)) return;
    r.index_fcn = nullptr;
    return;
  }
  if (r.storage < 0) return;
  const tranche *t = r.deal->items.cmo_trp_list;
  while (t && t->t_trno != r.storage) t = t->t_next;
  const int32_t *kinds = r.h->ocmo_tr_kind;
  const bool collateral = kinds && r.storage <= r.h->ocmo_max_trancheno &&
                          kinds[r.storage] == kCollateralTrancheKind;
  if (t && !tranche_needs_index(t) && !collateral) r.index_fcn = nullptr;
}

// The caller's progress callback before the collateral run; non-zero stops the run.
void ask_progress(cmo_cf_run &r) {
  if (!r.top || !r.h->ocmo_loan_progress_fcn) return;
  const auto fcn = reinterpret_cast<ocmo_loan_progress_fcn_t>(r.h->ocmo_loan_progress_fcn);
  int32_t answer = 0;
  cm_call_user_callback(r.deal, [&] {
    answer = fcn(r.h, 0, OCMO_PROGRESS_BEFORE_COLLATERAL, 0, 1, 0, 0, 0, 0, 0);
  });
  if (answer != 0) cm_cf_stop(r.deal);
}

// The handle's settings into the deal tree, the tranche information
// refreshed when they changed the deal's settlement.
void apply_run_settings(cmo_cf_run &r) {
  r.h->ocmo_run_stage = 3;
  if (r.top) cmo_iset_cf_stuff_from_handle(r.deal, r.h);
}

// The results store of a child run: the child keeps the period records its parents read, and its
// handle runs scenario 0. Every deal keeps scenarios (cm_run_scenario), so the child's store is
// set up again for every run.
void set_up_child_store(cmo_cf_run &r) {
  cmo_set_pay_tranches_for_child(r.deal, r.storage);
  cm_init_cmoio(r.deal, 0, nullptr);
  r.h->ocmo_ith_scenario = 0;
}

// Collateral set-up, the results store and the run's scenario.
bool set_up_store(cmo_cf_run &r) {
  r.h->ocmo_ncfper = cmo_setup_collat_cf(r.deal, 1);
  if (r.top) {
    cm_ocmoio_set(r.h, r.storage);
    cm_init_cmoio(r.deal, 0, nullptr);
  } else {
    set_up_child_store(r);
  }
  // Without a closing schedule the run pays up to the last period its store holds: the horizon
  // the store sizing worked out from the collateral's lives, lags and frequencies.
  if (!(r.top && r.deal->closing_sched_flag)) r.deal->clock.endper = r.deal->store.store_lastper;
  return true;
}

} // namespace

void cm_cf_stop(cmop deal) {
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  throw cmo_jump{CMO_JUMP_QUIET_STOP, e->jmpbuf};
}

void cm_cf_clear_first_speed_offset(cmop deal) {
  deal->first_speed_offset = 0;
  if (deal->pool_mbp) deal->pool_mbp->hd.mb_1st_speed_offset = 0;
}

bool cm_cf_start(cmo_cf_run &r) {
  if (cm_run_scenario(r.deal) != OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO) {
    const bool pmt_to_pmt = needs_pmt_to_pmt(r);
    set_first_speed_offset(r);
    if (pmt_to_pmt) {
      ocmo_pmt_to_pmt_cashflows(r.h, r.end_period, r.speed_type, r.n_speeds, r.vspeeds,
                                r.prepay_fcn, r.index_fcn, r.storage);
      r.converted = true;
      return true;
    }
  }
  if (r.top && r.deal->closing_sched_flag) {
    r.deal->clock.endper = static_cast<int32_t>(r.end_period);
    r.end_period = 0;
  }
  cmo_cashflow_steps_table().payinit(r.deal, 0);
  if (r.h->ocmo_cashflows_force_daycount_method == kDaycountVector) {
    cm_errdie(r.deal, 0, nullptr, CMO_MSG_CF_DAYCOUNT_VECTOR, "", "");
    return false;
  }
  if (r.h->ocmo_pmt_to_pmt_mode) {
    cm_errdie(r.deal, 0, nullptr, CMO_MSG_CF_PMT_MODE, "", "");
    return false;
  }
  // A deal left in payment-by-payment mode by an earlier request leaves it before the run.
  if (r.deal->pmt2pmt_mode)
    ocmo_set_pmt_to_pmt_mode(r.h, r.end_period, nullptr, nullptr, r.storage, nullptr);
  // The caller's loan cash-flow governance, if any, governs this run's loans.
  r.deal->run.govern_loancf_fcn = reinterpret_cast<void *>(r.h->ocmo_opinfo_govern_loancf_fcn);
  return true;
}

bool cm_cf_run_periods(cmo_cf_run &r) {
  if (r.deal->hdr.agency_pool_deal) {
    cmoi_setup_poolmbs_deal(r.h, r.deal);
    r.h->ocmo_ncfper = cmo_setup_collat_cf(r.deal, 1);
    ocmo_fill_tranche_info(r.h, r.deal);
  }
  const bool caller_collateral = cm_cf_caller_collateral(r.deal) != 0;
  if (!caller_collateral) release_work_records(r.deal);
  if (!cmoi_validate_cashflows_parameters(r.deal, r.storage, CMO_CF_PREFIX)) return false;
  drop_index_callback(r);
  r.h->ocmo_cashflow_storagetype = r.storage;
  r.h->ocmo_run_stage = 2;
  const cmo_pool_speed_fcn speed_fcn = r.prepay_fcn ? cmo_ipool_speed_fcn : nullptr;
  if (!caller_collateral && !cm_cf_set_pool_speeds(r.deal))
    return false;
  if (r.top) ocmo_setup_index_vects(r.h, r.index_fcn);
  if (cm_run_scenario(r.deal) == OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO) {
    // The base-case run installs the model's prepayment function and projects nothing; the
    // handle goes back to its state after the deal opening.
    ppmdl_3rd_party_base_case(r.h);
    r.h->ocmo_run_stage = kStageOpened;
    return false;
  }
  if (r.h->ocmo_ppmdl_infop) ppmdl_get_required_index_vect_vals(r.h);
  ask_progress(r);
  apply_run_settings(r);
  if (!set_up_store(r)) return false;
  cmo_cashflow_steps &steps = cmo_cashflow_steps_table();
  if (r.storage != OCMOCFS_ONLYTRANCHES) {
    const int32_t nper = steps.collat_cf(r.deal, speed_fcn, 1);
    if (nper > r.h->ocmo_ncfper) r.h->ocmo_ncfper = nper;
  }
  ocmo_memstore_ith_scenario(r.h, 0);
  steps.payloop(r.deal, 1);
  steps.payfini(r.deal);
  return true;
}
