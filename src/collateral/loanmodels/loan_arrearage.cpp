// The arrears of a loan, period by period: the scheduled payment at the deal's pay rate (the
// whole balance at the arrears' term), prepayments and defaults in step with the loan, and the
// pipeline of defaulted arrears that pay their own schedule until their liquidation.
#include "collateral/loanmodels/loan_arrearage.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/items/arrearage_pipe.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "symbols/functions/stdvar_eval.h"

namespace {

constexpr int32_t kMaxLag = 60;
constexpr int32_t kPayrateType = 12;      // ARREARAGE_PAYRATE of ocmo_standardvar_type_namelist
constexpr int32_t kFinalPayrateType = 32; // ARR_FINAL_PAYRATE
const char kLagTooLong[] =
    "For deal %.200s recovery lag may not exceed 60 months on assets with arrearage";

// The pipeline with its entries for the recovery lag (zero-filled, so inactive), each with the
// arrears' pay base and term and, when the work record asks for the copy, their scheduled
// payment (else defaulted arrears pay only at the deal's pay rate).
void make_pipe(cmop deal, cmpiserv_arrearage *arr, bool copy_pmt) {
  arr->arr_pipe = cmo_alloc_vector<cmpiserv_arrearage *>(deal, arr->arr_recov_lag + 1);
  for (int32_t k = 0; arr->arr_pipe && k <= arr->arr_recov_lag; ++k) {
    cmpiserv_arrearage *e = cmo_alloc_record<cmpiserv_arrearage>(deal);
    arr->arr_pipe[k] = e;
    if (!e) continue;
    e->arr_orig_pi = arr->arr_orig_pi;
    e->arr_remterm = arr->arr_remterm;
    if (copy_pmt) e->arr_curpmt = arr->arr_curpmt;
  }
}

void clear_period(cmpiserv_arrearage *arr) {
  arr->arr_sched_pmt = arr->arr_prep_pmt = arr->arr_liquidate = arr->arr_recover = 0;
  arr->arr_pipe_bal = arr->arr_tot_pmt = 0;
}

// The period's scheduled payment of the arrears: the pay rate (ARR_FINAL_PAYRATE in the loan's
// final period when the deal defines it, else ARREARAGE_PAYRATE) times the pay base, else the
// given payment; the whole balance from the term on, never more than the balance.
double scheduled_payment(cmop deal, pool *pip, cmpiserv_arrearage *arr, int32_t per,
                         int32_t final_pay) {
  arr->arr_per_pmt = arr->arr_curpmt;
  const int32_t *slots = deal->stdvar_slots;
  const int32_t final_slot = slots && final_pay ? slots[kFinalPayrateType] : 0;
  const int32_t slot = final_slot > 0 ? final_slot : slots ? slots[kPayrateType] : 0;
  if (slot > 0) arr->arr_per_pmt = arr->arr_orig_pi * cm_eval_stdvar(deal, slot, per, pip);
  double pmt = per >= arr->arr_remterm ? arr->arr_bal : arr->arr_per_pmt;
  return std::min(pmt, arr->arr_bal);
}

// Defaults of the period enter the pipeline; the entry at the end of the lag is liquidated;
// the pipeline moves on a month, its entries paying their own schedules.
void pipeline_period(cmop deal, pool *pip, cmpiserv_arrearage *arr, int32_t per,
                     double defrate, double severity, int32_t final_pay) {
  cmpiserv_arrearage **pipe = arr->arr_pipe;
  const int32_t lag = arr->arr_recov_lag;
  const double d = defrate * arr->arr_surv_frac;
  if (d > 0 && lag <= arr->arr_remterm - per && pipe[0]) {
    cmpiserv_arrearage *e = pipe[0];
    e->arr_active = 1;
    e->arr_last_per = per - 1;
    e->arr_curbal = e->arr_bal = arr->arr_bal;
    e->arr_per_pmt = e->arr_curpmt;
    e->arr_surv_frac = d;
    arr->arr_pipe_frac += d;
    arr->arr_surv_frac -= d;
  }
  cmpiserv_arrearage *done = pipe[lag];
  if (done && done->arr_active) {
    arr->arr_pipe_frac -= done->arr_surv_frac;
    arr->arr_liq_frac += done->arr_surv_frac;
    arr->arr_liquidate = done->arr_bal * done->arr_surv_frac;
    arr->arr_recover = std::max(
        arr->arr_liquidate - done->arr_curbal * severity * done->arr_surv_frac, 0.0);
    done->arr_active = 0;
  }
  for (int32_t k = lag; k >= 1; --k) {
    pipe[k] = pipe[k - 1];
    cmpiserv_arrearage *e = pipe[k];
    if (!e || !e->arr_active) continue;
    cm_calc_arr_cfs(deal, pip, e, per, 0.0, 0.0, 0.0, final_pay);
    arr->arr_sched_pmt += e->arr_sched_pmt;
    arr->arr_pipe_bal += e->arr_bal * e->arr_surv_frac;
  }
  pipe[0] = done;
}

} // namespace

void cm_init_arr_cfs(cmop deal, mb_work *w, cmpiserv_arrearage *arr) {
  mb_work_fixed &f = w->fx;
  cm_free_arrearage_pipe(deal, arr);
  arr->arr_active = 1;
  arr->arr_last_per = 0;
  clear_period(arr);
  arr->arr_default_on = f.w_def_type != 0;
  arr->arr_prepay_on = f.w_prp_type != 0;
  arr->arr_recov_lag = arr->arr_default_on ? f.w_rec_lag : 0;
  if (arr->arr_recov_lag > kMaxLag) {
    arr->arr_recov_lag = 0;
    cm_errdief(deal, 0, kLagTooLong, deal->deal_name.c_str());
    return;
  }
  arr->arr_bal = arr->arr_curbal;
  arr->arr_per_pmt = arr->arr_curpmt;
  arr->arr_surv_frac = 1.0;
  arr->arr_prep_frac = arr->arr_liq_frac = arr->arr_pipe_frac = 0;
  if (arr->arr_default_on) make_pipe(deal, arr, f.w_arr_pmt_copy != 0);
  // The loan runs until its arrears are repaid (within the run's horizon).
  if (f.w_remterm < arr->arr_remterm) {
    f.w_old_remterm = f.w_remterm;
    f.w_remterm = static_cast<int16_t>(std::min<int32_t>(arr->arr_remterm, f.w_nper));
  }
}

void cm_calc_arr_cfs(cmop deal, pool *pip, cmpiserv_arrearage *arr, int32_t per, double prepay,
                     double defrate, double severity, int32_t final_pay) {
  // Under the deal's override the arrears pay their given schedule on their given balance.
  if (deal->run.arrearage_override) {
    arr->arr_sched_pmt = arr->arr_tot_pmt = arr->arr_curpmt;
    arr->arr_cur_bal = arr->arr_curbal;
    return;
  }
  if (per != arr->arr_last_per + 1) return;
  arr->arr_last_per = per;
  arr->arr_sched_pmt = 0;
  const double u0 = arr->arr_surv_frac;
  if (arr->arr_default_on && arr->arr_pipe) {
    arr->arr_liquidate = arr->arr_recover = arr->arr_pipe_bal = 0;
    pipeline_period(deal, pip, arr, per, defrate, severity, final_pay);
  }
  const double pmt = scheduled_payment(deal, pip, arr, per, final_pay);
  arr->arr_bal -= pmt;
  arr->arr_sched_pmt += pmt * arr->arr_surv_frac;
  if (arr->arr_prepay_on) {
    const double p = prepay * u0;
    arr->arr_prep_pmt = arr->arr_bal * p;
    arr->arr_prep_frac += p;
    arr->arr_surv_frac -= p;
  }
  arr->arr_cur_bal = arr->arr_bal * arr->arr_surv_frac + arr->arr_pipe_bal;
  arr->arr_tot_pmt = arr->arr_sched_pmt + arr->arr_prep_pmt + arr->arr_recover;
}
