// The set-up of a student loan's run and of its status transfers (see
// collateral/studentloans/run_setup.h).
#include "collateral/studentloans/run_setup.h"

#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/studentloans/period_rates.h"
#include "collateral/studentloans/repay_periods.h"
#include "collateral/studentloans/subsidy_payments.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/features/first_period_truncation.h"
#include "parser/features/student_loan_timeline.h"
#include "deal/runstate/loan_work_balance.h"

namespace {

constexpr int32_t kDefaultMaxRemterm = 480;
constexpr int32_t kRemtermMargin = 12;
constexpr int32_t kRepaySlot = CMO_STL_NTSF - 1;
constexpr int32_t kTruncationLimit = 12;

// The months of interest-only payment at the start of repayment: the pool's months before
// amortisation, when it gives a count (not unset, not "never").
int32_t io_months(const pool *pip) {
  const int32_t n = pip->pi_noamort_mos;
  return n > 0 && n < CMO_NEVER_AMORTIZE ? n : 0;
}

// A payment lag of the loan's standardized variable, in whole months 0..12.
int32_t lag_months(cmop deal, const pool *pip, int32_t type) {
  const double v = cm_stl_loan_stdvar(deal, pip, type, 0);
  return std::clamp(static_cast<int32_t>(v), 0, CMO_STL_MAX_LAG);
}

// The consolidation fees of the months before the deal's first period that are still in the
// lag pipeline when the run starts: one month's fee in each of the slots they reached.
void prefill_consfee(cmop deal, const pistl &stl, wstl &w, const mb_work_fixed &f) {
  const int32_t lag = w.wstl_consfee_lag_n;
  const int32_t months = std::min(lag, deal->clock.startper - 1);
  const double base = f.w_balance + cm_work_nonpbal(f) + f.w_stl_accrued_int;
  const double fee = base * stl.pistl_cons_fee / 1200.0;
  for (int32_t k = 1; k <= months; ++k) w.wstl_consfee_lag[static_cast<size_t>(lag - k)] = fee;
}

// The first-period truncations of the subsidy, the allowance and the consolidation fee. A
// truncated item walks the loan's payment dates up to period 12 of the run; the period reached
// is kept as a collateral period (the run's start period counts as 1).
void set_truncations(cmop deal, pool *pip, wstl &w) {
  const cmo_settings_fields &s = deal->settings;
  const int32_t dates[3] = {s.truncate_isp_date, s.truncate_sap_date, s.truncate_consfee_date};
  for (int32_t i = 0; i < 3; ++i) {
    w.wstl_trunc_frac[i] = -1.0;
    if (dates[i] <= 0) continue;
    int32_t per = kTruncationLimit;
    w.wstl_trunc_frac[i] = cm_calc_1st_per_trunc_frac(deal, pip, dates[i], &per);
    w.wstl_trunc_per[i] = per > 0 ? per + 1 - deal->clock.startper : per;
  }
}

bool any_scenario(const cfa_stl *s) {
  if (!s) return false;
  for (int32_t k = 0; k < CMO_N_STL_TSF; ++k)
    if (s->cfastl_tsfp[k]) return true;
  return false;
}

bool has_benefits(const pistl &stl) {
  const cm_loan_bp_list *l = stl.pistl_bpp;
  return (l && !l->programs.empty() && l->programs[0]) || stl.pistl_repay_stepupp;
}

// The loan's remaining term once transfers start at `period`: the repayment months still to
// come, the repay period moved to the start when it lay ahead.
int32_t transfer_term(cmop deal, const pool *pip, const pistl &stl, wstl &w, const mb_work *workp,
                      int32_t period) {
  int32_t n = cm_stl_remterm_n(workp);
  if (w.wstl_repay_per <= period - 1) {
    n -= cm_interupted_repay_pers(deal, &w, period, n);
  } else {
    n -= w.wstl_repay_per - (period - 1);
    w.wstl_repay_per = period - 1;
    w.wstl_io_end_per = cm_stl_io_end_per(deal, stl, w.wstl_repay_per, io_months(pip));
  }
  return std::clamp(n, 1, cm_stl_max_term(deal));
}

// The payment-count vector at the start: the whole loan has made the payments so far.
void start_payment_counts(cmop deal, wstl &w, int32_t period) {
  const int32_t made = std::max(
      0, period - (w.wstl_repay_per + 1) + w.wstl_npay_before -
             cm_interupted_repay_pers(deal, &w, w.wstl_repay_per, period - 1));
  w.wstl_npay_n = made + 1;
  w.wstl_npay_vfrac.assign(static_cast<size_t>(w.wstl_npay_n), 0.0);
  w.wstl_npay_vfrac.back() = 1.0;
}

// Every cohort starts from the loan's subsidy count-down and lag, with no subsidy of its own,
// no saved subset-group membership, and its subsidy eligibility.
void start_cohorts(cmop deal, const pistl &stl, wstl &w) {
  for (std::unique_ptr<wstltsf> &slot : *w.wstl_v_tsfp) {
    if (!slot) continue;
    wstltsf &t = *slot;
    t.wstl_isp_nmon_to_pay = w.wstl_isp_nmon_to_pay;
    t.wstl_isp_lag_n = w.wstl_isp_lag_n;
    t.wstl_isp_accrued = 0.0;
    t.wstltsf_sg_period = -1;
    t.wstltsf_sg_flags.assign(static_cast<size_t>(std::max(deal->top_groupno + 2, 2)), 0);
    t.wstltsf_isp_eligible =
        (t.wstl_status == CMO_STL_DEFERRAL || t.wstl_status == CMO_STL_IN_IBR) && stl.pistl_isp;
  }
}

} // namespace

void cm_stl_init_wstltsfp(cmop deal, mb_work *, wstl &w, const cfa_stl *cfa_stlp, int32_t slot) {
  std::unique_ptr<wstltsf> &rec = (*w.wstl_v_tsfp)[static_cast<size_t>(slot)];
  if (!rec) rec = std::make_unique<wstltsf>();
  wstltsf &t = *rec;
  t.wstl_status = cmo_stl_tsf_slot_status[slot];
  int32_t m = kDefaultMaxRemterm;
  const cfa_stltsf *s = slot < kRepaySlot && cfa_stlp ? cfa_stlp->cfastl_tsfp[slot] : nullptr;
  if (s && s->cfastltsf_max_remterm >= 1) m = s->cfastltsf_max_remterm;
  t.wstltsf_max_remterm = std::min(m, cm_stl_max_term(deal) - kRemtermMargin);
  t.wstl_bucket.assign(static_cast<size_t>(deal->vect_len + CMO_VECT_TAIL), 0.0);
}

void cm_stl_init_tsf(cmop deal, pool *pip, mb *, mb_work *workp, pistl &stl, wstl &w,
                     const cfassum *, const cfa_stl *cfa_stlp, int32_t status, int32_t period) {
  if (w.wstl_tsf_state == 2) return;
  if (w.wstl_tsf_state == 0) {
    if (!any_scenario(cfa_stlp)) return;
    w.wstl_tsf_state = 1;
    w.wstl_v_tsfp = std::make_unique<std::array<std::unique_ptr<wstltsf>, CMO_STL_NTSF>>();
    for (int32_t k = 0; k < kRepaySlot; ++k)
      if (cfa_stlp->cfastl_tsfp[k]) cm_stl_init_wstltsfp(deal, workp, w, cfa_stlp, k);
    cm_stl_init_wstltsfp(deal, workp, w, cfa_stlp, kRepaySlot);
  }
  if (status != CMO_STL_REPAY && status != CMO_STL_DEFERRAL && status != CMO_STL_FORBEARANCE)
    return;
  mb_work_fixed &f = workp->fx;
  w.wstl_tsf_state = 2;
  w.wstl_tsf_chg = std::make_unique<stl_status_change>(
      stl_status_change{nullptr, CMO_STL_REPAY, period - 1});
  if (f.w_stl_accrued_int > 0) {
    f.w_balance += f.w_stl_accrued_int;
    w.wstl_capint = f.w_stl_accrued_int;
    f.w_stl_accrued_int = 0.0;
  }
  const int32_t n = transfer_term(deal, pip, stl, w, workp, period);
  w.wstl_bucket.assign(static_cast<size_t>(deal->vect_len + CMO_VECT_TAIL), 0.0);
  w.wstl_bucket[static_cast<size_t>(n)] = f.w_balance;
  w.wstl_bucket_first = w.wstl_bucket_last = n;
  w.wstl_amort_n = 0;
  w.wstl_amort_grow.clear();
  w.wstl_amort_annuity.clear();
  w.wstl_amort_rate = f.w_gross_mrate;
  if (has_benefits(stl)) start_payment_counts(deal, w, period);
  start_cohorts(deal, stl, w);
}

void cm_stl_init_wp(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  pistl &stl = cm_stl_of(pip);
  wstl &w = stl.pistl_wstl;
  mb_work_fixed &f = workp->fx;
  const cfassum *cfa = cm_active_cfassump(deal);
  cm_stl_clear_run_state(w);
  cm_stl_init_repay_pers(deal, stl, w, io_months(pip));
  if (f.w_period_shift > 0) {
    w.wstl_shift = f.w_period_shift;
    w.wstl_repay_per += w.wstl_shift;
    w.wstl_io_end_per += w.wstl_shift;
  }
  f.w_stl_accrued_int = 0.0;
  w.wstl_indexval = stl.pistl_indexval;
  f.w_rate_reset_int = static_cast<int16_t>(stl.pistl_reset_period);
  f.w_rate_reset_per = static_cast<int16_t>(stl.pistl_nmon_to_reset);
  f.w_pmt_reset_int = static_cast<int16_t>(stl.pistl_paym_reset_period);
  f.w_pmt_reset_per = static_cast<int16_t>(stl.pistl_paym_nmon_to_reset);
  w.wstl_isp_nmon_to_pay = stl.pistl_isp_to_next_pay;
  w.wstl_sap_nmon_to_pay = stl.pistl_sap_to_next_pay;
  w.wstl_isp_lag_n = lag_months(deal, pip, CMO_STD_STL_ISP_LAG);
  w.wstl_sap_lag_n = lag_months(deal, pip, CMO_STD_STL_SAP_LAG);
  // Interest accrued under a subsidy is owed by the subsidy, not by the borrower.
  if (stl.pistl_isp && stl.pistl_status != CMO_STL_FORBEARANCE)
    w.wstl_isp_accrued = stl.pistl_accruedint;
  else
    f.w_stl_accrued_int = stl.pistl_accruedint;
  if (stl.pistl_cons_fee > 0) {
    w.wstl_consfee_lag_n = lag_months(deal, pip, CMO_STD_STL_CONSFEE_LAG);
    if (w.wstl_consfee_lag_n > 0 && w.wstl_shift == 0) prefill_consfee(deal, stl, w, f);
  }
  if (stl.pistl_guar_given && !f.w_intloss_on) f.w_intloss_on = 1;
  if (stl.pistl_intcap_period > 0) w.wstl_intcap_countdown = stl.pistl_nmon_to_intcap;
  set_truncations(deal, pip, w);
  w.wstl_tsf_state = 0;
  w.wstl_tsf_chg.reset();
  w.wstl_v_tsfp.reset();
  if (cfa && cfa->cfa_stlp)
    cm_stl_init_tsf(deal, pip, mbp, workp, stl, w, cfa, cfa->cfa_stlp, stl.pistl_status, 1);
}
