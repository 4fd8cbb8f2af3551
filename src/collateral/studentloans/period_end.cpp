// The period end of a student loan (see collateral/studentloans/period_end.h).
#include "collateral/studentloans/period_end.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "collateral/groups/subset_shares.h"
#include "collateral/run/loancf_vects.h"
#include "collateral/studentloans/loan_step.h"
#include "collateral/studentloans/period_rates.h"
#include "collateral/studentloans/status_schedule.h"
#include "collateral/studentloans/subset_membership.h"
#include "collateral/studentloans/subsidy_payments.h"
#include "collateral/studentloans/transfer_periods.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pools.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/loan_work_balance.h"
#include "parser/derivation/subset_membership.h"

namespace {

constexpr double kBalanceFinish = 0.0005;
constexpr double kTinyBalance = 1e-10;
constexpr double kOwedTolerance = 0.01;
constexpr int32_t kIbrForgiveMonths = 300;
constexpr int32_t kIbrSubsidyMonths = 36;
enum : int32_t { kServfeeSum = 0, kServfeeMin = 1, kServfeeMax = 2 };
constexpr int32_t kNoGroupTotals = 2; // the loan work record's run kind without group totals

using period = stl_step;

void add_opt(double *v, int32_t p, double x) {
  if (v) v[p] += x;
}

// The amount leaves (or, negative, joins) the period's interest and cash flow.
void off_interest(const period &c, double x) {
  c.mbp->mb_vinterest[c.p] -= x;
  c.mbp->mb_vcashflow[c.p] -= x;
}

// The amount leaves the period's principal and cash flow.
void off_principal(const period &c, double x) {
  c.mbp->mb_vprincipal[c.p] -= x;
  c.mbp->mb_vcashflow[c.p] -= x;
}

double prepaid_amount(const period &c) { return c.w->w_wadp ? c.w->w_wadp->wad_prep_amt : 0.0; }

// The prepaid share of the period's opening balance after scheduled principal.
double prepaid_fraction(const period &c) {
  const wad *d = c.w->w_wadp;
  if (!d) return 0.0;
  const double base = d->wad_prevbal - d->wad_sched_princ;
  return base > 0 ? std::clamp(d->wad_prep_amt / base, 0.0, 1.0) : 0.0;
}

// Benefit balance reductions: the prepaying borrowers are not charged the reduced part, the
// balloon releases its share, and a reduction that reaches the balance pays the loan off.
void pay_balance_reductions(const period &c) {
  mb *m = c.mbp;
  wstl &w = c.ws;
  const double x = w.wstl_balred_accum * prepaid_fraction(c);
  if (x > 0) {
    off_principal(c, x);
    const double prepaid = prepaid_amount(c);
    if (m->mb_vprepaypenalty && prepaid > 0) {
      const double cut = m->mb_vprepaypenalty[c.p] * x / prepaid;
      m->mb_vprepaypenalty[c.p] -= cut;
      off_interest(c, cut);
    }
    if (c.w->w_wadp) c.w->w_wadp->wad_prep_amt -= x;
  }
  if (w.wstl_balred_balloon > 0) {
    off_principal(c, w.wstl_balred_balloon);
    if (m->mb_vschedprincipal) {
      const double balloon = m->mb_vballoon ? m->mb_vballoon[c.p] : 0.0;
      const double z = balloon >= w.wstl_balred_balloon ? w.wstl_balred_balloon : std::max(balloon, 0.0);
      if (m->mb_vballoon) m->mb_vballoon[c.p] -= z;
      m->mb_vschedprincipal[c.p] -= z;
    }
  }
  w.wstl_balred_accum *= c.f.w_survfrac;
  if (w.wstl_balred_accum <= 0) return;
  const double b = m->mb_vbalance[c.p];
  if (b - w.wstl_balred_accum >= kBalanceFinish) return;
  m->mb_vbalance[c.p] -= b;
  add_opt(m->mb_vbalance2, c.p, -b);
  w.wstl_balred_accum -= b;
  if (w.wstl_balred_accum >= kBalanceFinish) {
    off_principal(c, w.wstl_balred_accum);
    add_opt(m->mb_vschedprincipal, c.p, -w.wstl_balred_accum);
  }
  w.wstl_balred_accum = 0.0;
  c.f.w_balance = 0.0;
}

// Interest the model capitalised beyond what the engine did is interest, not principal.
void move_capitalised(const period &c) {
  const double excess = c.ws.wstl_capint - c.f.w_capint;
  if (excess <= 0) return;
  c.mbp->mb_vprincipal[c.p] -= excess;
  add_opt(c.mbp->mb_vschedprincipal, c.p, -excess);
  c.mbp->mb_vinterest[c.p] += excess;
}

bool first_catchup(const period &c, int32_t item) {
  const mb_work_fixed &f = c.f;
  const bool truncated = c.p <= c.ws.wstl_trunc_per[item] && c.ws.wstl_trunc_frac[item] >= 0;
  const bool days_differ = f.w_accr_days > 0 && f.w_accr_days != f.w_basis_days;
  return c.p == 1 && !c.deal->settings.stl_no_first_per_catchup && !days_differ && !truncated;
}

bool subsidy_earned(const period &c) {
  const int32_t s = c.ws.wstl_status;
  if (s == CMO_STL_SCHOOL || s == CMO_STL_GRACE || s == CMO_STL_DEFERRAL) return true;
  return s == CMO_STL_IN_IBR && c.p <= c.ws.wstl_ibr_start + kIbrSubsidyMonths;
}

// The interest subsidy: earned on the period's interest (and servicing fee) the borrower does
// not pay, accrued to its pay month, and paid.
void subsidy(const period &c) {
  wstl &w = c.ws;
  mb *m = c.mbp;
  if (subsidy_earned(c)) {
    if (w.wstl_status == CMO_STL_IN_IBR)
      w.wstl_isp_new = w.wstl_isp_int;
    else
      w.wstl_isp_new = c.p > w.wstl_shift
                           ? m->mb_vinterest[c.p] + (m->mb_vservfeeamt ? m->mb_vservfeeamt[c.p] : 0.0)
                           : 0.0;
    const int32_t n = c.stl.pistl_isp_pay_period;
    if (n > 0 && first_catchup(c, CMO_STL_TRUNC_ISP)) {
      const double add = w.wstl_isp_new * (n - std::max(1, w.wstl_isp_nmon_to_pay));
      w.wstl_isp_new += add;
      off_interest(c, -add);
    }
    w.wstl_isp_accrued += w.wstl_isp_new;
    off_interest(c, w.wstl_isp_new);
    const int32_t tper = w.wstl_trunc_per[CMO_STL_TRUNC_ISP];
    const double tfrac = w.wstl_trunc_frac[CMO_STL_TRUNC_ISP];
    if (c.p <= tper && tfrac >= 0) {
      const double t = c.p < tper ? 0.0 : w.wstl_isp_int * tfrac;
      if (t != w.wstl_isp_new) {
        w.wstl_isp_accrued += t - w.wstl_isp_new;
        w.wstl_isp_new = t;
      }
    }
  }
  cm_stl_process_isp_pmt(c.deal, c.pip, c.stl, w, c.mbp, c.p);
}

// What is left in the first n slots of a pipeline, by magnitude.
double pending(const stl_lag_pipe &pipe, int32_t n) {
  double s = 0.0;
  for (int32_t k = 0; k < n; ++k) s += std::fabs(pipe[static_cast<size_t>(k)]);
  return s;
}

// The special allowance paid in its pay month, through its lag, less the haircut; a rebate
// (negative) lowers the interest.
void allowance(const period &c) {
  wstl &w = c.ws;
  w.wstl_sap_pmt = 0.0;
  if (--w.wstl_sap_nmon_to_pay <= 0) {
    w.wstl_sap_nmon_to_pay = c.stl.pistl_sap_pay_period;
    w.wstl_sap_pmt = w.wstl_sap_accrued;
    w.wstl_sap_accrued = 0.0;
  }
  if (w.wstl_sap_lag_n > 0)
    w.wstl_sap_pmt = cm_stl_lag_step(w.wstl_sap_lag, w.wstl_sap_lag_n, w.wstl_sap_pmt, nullptr, true);
  if (w.wstl_sap_pmt > 0)
    w.wstl_sap_pmt *= 1.0 - cm_stl_loan_stdvar(c.deal, c.pip, CMO_STD_STL_SAP_HAIRCUT_PCT, c.p) * 0.01;
  off_interest(c, -w.wstl_sap_pmt);
}

// The consolidation fee on the balance and accrued interest, through its lag.
void consolidation_fee(const period &c) {
  wstl &w = c.ws;
  const double base = c.f.w_balance + cm_work_nonpbal(c.f) + c.f.w_stl_accrued_int;
  double fee = c.p > w.wstl_shift ? base * c.stl.pistl_cons_fee / 1200.0 : 0.0;
  const int32_t tper = w.wstl_trunc_per[CMO_STL_TRUNC_CONSFEE];
  const double tfrac = w.wstl_trunc_frac[CMO_STL_TRUNC_CONSFEE];
  if (c.p <= tper && tfrac >= 0) fee = c.p < tper ? 0.0 : fee * tfrac;
  if (w.wstl_consfee_lag_n > 0)
    fee = cm_stl_lag_step(w.wstl_consfee_lag, w.wstl_consfee_lag_n, fee, nullptr, false);
  w.wstl_consfee_amt = fee;
  if (fee > 0) off_interest(c, fee);
}

// The repayment fee charged into the balance when repayment starts.
void repayment_fee(const period &c) {
  wstl &w = c.ws;
  mb *m = c.mbp;
  w.wstl_repayfee_amt = 0.0;
  if (c.stl.pistl_repayment_fee <= 0 || c.p != w.wstl_repay_per ||
      c.stl.pistl_status == CMO_STL_REPAY)
    return;
  const double fee = c.f.w_balance * c.stl.pistl_repayment_fee * 0.01;
  c.f.w_balance += fee;
  m->mb_vinterest[c.p] += fee;
  m->mb_vbalance[c.p] += fee;
  add_opt(m->mb_vbalance2, c.p, fee);
  m->mb_vprincipal[c.p] -= fee;
  w.wstl_repayfee_amt = fee;
}

// The per-unit servicing fee set against the engine's fee by the loan's method; what the fee
// gains comes out of the interest.
void unit_servicing_fee(const period &c) {
  mb *m = c.mbp;
  if (!m->mb_vservfeeamt) return;
  double &s = m->mb_vservfeeamt[c.p];
  const double u = c.ws.wstl_perunit_fee, before = s;
  switch (c.stl.pistl_servfee_method) {
  case kServfeeSum: s += u; break;
  case kServfeeMin: s = std::min(s, u); break;
  case kServfeeMax: s = std::max(s, u); break;
  default: break;
  }
  const double gain = s - before;
  if (gain == 0.0) return;
  off_interest(c, gain);
  add_opt(m->mb_voptimalinterest, c.p, -gain);
  add_opt(m->mb_voptimalinterest_premod, c.p, -gain);
}

// After 300 months of income-based repayment the balance left is forgiven: paid as principal,
// with the accrued interest paid as interest.
void forgive_ibr(const period &c) {
  const wstl &w = c.ws;
  if (w.wstl_status != CMO_STL_IN_IBR && w.wstl_status != CMO_STL_POST_IBR) return;
  if (c.p != w.wstl_ibr_start + kIbrForgiveMonths) return;
  mb *m = c.mbp;
  mb_work_fixed &f = c.f;
  const double b = m->mb_vbalance[c.p];
  off_principal(c, -b);
  m->mb_vbalance[c.p] = 0.0;
  if (m->mb_vbalance2) m->mb_vbalance2[c.p] = 0.0;
  if (c.w->w_wadp) c.w->w_wadp->wad_prep_amt += b;
  f.w_balance = f.w_survfrac = f.w_unit_factor = 0.0;
  off_interest(c, -f.w_stl_accrued_int);
  f.w_stl_accrued_int = 0.0;
}

// A loan whose balance is gone stays alive, with a token balance, while subsidy, allowance or
// fees are still owed to it.
void stay_alive(cmop deal, mb_work_fixed &f, const wstl &w) {
  const bool ended = f.w_per >= f.w_remterm;
  if (f.w_balance < kTinyBalance) f.w_balance = 0.0;
  if (!ended && f.w_balance != 0.0) return;
  const double owed = std::max({w.wstl_isp_accrued, std::fabs(w.wstl_sap_accrued),
                                w.wstl_isp_accrued_tsf, w.wstl_isp_pending,
                                pending(w.wstl_sap_lag, w.wstl_sap_lag_n),
                                pending(w.wstl_consfee_lag, w.wstl_consfee_lag_n)});
  if (owed <= kOwedTolerance) return;
  if (ended) f.w_remterm = static_cast<int16_t>(std::min(f.w_remterm + 1, cm_stl_max_term(deal)));
  if (f.w_balance == 0.0) f.w_balance = kTinyBalance;
}

// The nine amounts of a record by their index in the group's student-loan vectors.
double amount(const wstl &w, int32_t k) {
  const double v[CMO_GP_NSTL] = {w.wstl_accrued_end, w.wstl_capint,       w.wstl_consfee_amt,
                                 w.wstl_isp_pmt,     w.wstl_sap_pmt,      w.wstl_repayfee_amt,
                                 w.wstl_bbrr_amt,    w.wstl_units,        w.wstl_deferint};
  return v[k];
}

void add_status(const period &c, group_run &r, int32_t status, double bal, double accrued) {
  double **pair = r.GP_vstl_pairs[status];
  if (!pair) return;
  const cmo_settings_fields &s = c.deal->settings;
  if (!(s.stl_status_vect_cutoff && c.p >= s.stl_status_vect_cutoff_per) && pair[0])
    pair[0][c.p] += bal;
  if (pair[1]) pair[1][c.p] += accrued;
}

// Whether a plain subset group takes amount k from a loan of membership code `code`: a loan in
// the group in both periods gives all nine, one leaving it the seven flows of the period, one
// joining it only the two stocks it brings (ACCUM_DEFERINT and N_UNITS).
bool plain_member_takes(int8_t code, int32_t k) {
  const bool stock = k == 0 || k == 7;
  return code == 1 || (code == 2 && !stock) || (code == 3 && stock);
}

bool is_strip(const group &s) {
  return s.gp_kind == CMO_GROUP_XRS || s.gp_kind == CMO_GROUP_XRS_WACIO;
}

// Walks the loan's subset groups at the period and adds the record's amounts into the strips
// and the plain groups when asked: a strip the nine amounts times its share, a plain group
// those its membership change lets in.
void post_subset_amounts(const period &c, const wstl &amounts, bool strips, bool plain) {
  cm_walk_loan_subset_codes(
      c.deal, c.pip, c.mbp, c.p, cmo_subset_convention::any_member,
      [&](group &s, double f, int8_t code) {
        const bool strip = is_strip(s);
        if (strip ? !strips : !plain) return;
        for (int32_t k = 0; k < CMO_GP_NSTL; ++k)
          if (s.run.GP_vstl[k] && (strip || plain_member_takes(code, k)))
            s.run.GP_vstl[k][c.p] += amount(amounts, k) * f;
      });
}

// The loan's own membership list for the cohort loop, made for it when the loan has none and
// released again when the loop ends.
struct cohort_memberships {
  const period &c;
  bool created = false;
  pi_subset_list *list = nullptr;
  int16_t own_period = -1;
  std::vector<uint8_t> own_flags;
  wstl *kept_state;

  explicit cohort_memberships(const period &cp)
      : c(cp), kept_state(cp.deal->front.cur_loan_wstlp) {
    created = c.pip->pi_internalp == nullptr;
    if (cm_pip_subsets_need_setup(c.pip)) {
      group *own = cm_resolve_groupno(c.deal, c.pip->pi_groupno);
      if (own) cmo_setup_pip_subset_groups(c.deal, own, c.pip, created, 0);
    }
    list = cm_pip_subset_list(c.pip);
    cm_save_subsetg_belong(c.deal, c.pip, list, &own_period, own_flags);
  }
  ~cohort_memberships() {
    c.deal->front.cur_loan_wstlp = kept_state;
    cm_restore_subsetg_belong(c.deal, c.pip, list, &own_period, own_flags);
    if (created) cm_release_temporary_subset_list(c.deal, c.pip);
  }
  cohort_memberships(const cohort_memberships &) = delete;
  cohort_memberships &operator=(const cohort_memberships &) = delete;
};

// In transfer mode the strips take the loan's summed amounts; each cohort then evaluates its
// own memberships (the exclusion formulas read the cohort as the current student-loan state)
// and the plain groups take the cohort's amounts by its membership change.
void add_cohorts_to_subset_groups(const period &c) {
  post_subset_amounts(c, c.ws, true, false);
  cohort_memberships m(c);
  for (const std::unique_ptr<wstltsf> &t : *c.ws.wstl_v_tsfp) {
    if (!t) continue;
    cm_restore_subsetg_belong(c.deal, c.pip, m.list, &t->wstltsf_sg_period, t->wstltsf_sg_flags);
    c.deal->front.cur_loan_wstlp = t.get();
    post_subset_amounts(c, *t, false, true);
    cm_save_subsetg_belong(c.deal, c.pip, m.list, &t->wstltsf_sg_period, t->wstltsf_sg_flags);
  }
}

void add_to_subset_groups(const period &c) {
  if (c.ws.wstl_tsf_state == 2)
    add_cohorts_to_subset_groups(c);
  else
    post_subset_amounts(c, c.ws, true, true);
}

// A group retired at its last period (an optional redemption or termination) takes no later
// amounts, and a run of the loan that keeps no group totals adds nothing.
bool adds_to_groups(const period &c, const group &g) {
  if (g.gp_stl_per > 0 && c.p > g.gp_stl_per) return false;
  const wad *m = c.w->w_wadp;
  return !(m && m->wad_run_kind == kNoGroupTotals);
}

// The period's amounts into the pool's group, and its balance and accrued interest into the
// vectors of the status it enters next (with transfers, each cohort's under its own status).
void add_to_groups(const period &c) {
  group *g = cm_resolve_groupno(c.deal, c.pip->pi_groupno);
  if (!g || !adds_to_groups(c, *g)) return;
  group_run &r = g->run;
  for (int32_t k = 0; k < CMO_GP_NSTL; ++k)
    if (r.GP_vstl[k]) r.GP_vstl[k][c.p] += amount(c.ws, k);
  if (c.deal->grp.cmo_nsubset_groups > 0) add_to_subset_groups(c);
  if (c.ws.wstl_tsf_state == 2) {
    for (const std::unique_ptr<wstltsf> &t : *c.ws.wstl_v_tsfp)
      if (t) add_status(c, r, t->wstl_status, t->wstltsf_bal, t->wstl_accrued_end);
    return;
  }
  const stl_status_change *next = cm_get_cur_stchgp(c.deal, c.ws, c.p + 1);
  add_status(c, r, next ? next->status : c.ws.wstl_status, c.f.w_balance, c.ws.wstl_accrued_end);
}

// The loan's nine amounts of the period into the per-loan student-loan vectors that a host's pool
// callback reads (only while a pool callback is installed). The pool's projection started them
// empty (cm_clear_loancf_vects), so nothing of the previous loan or run is left in them.
void add_to_loan_vectors(const period &c) {
  cmo_loancf_vects *v = cm_loancf_vects(c.deal);
  if (!v || v->stl[0].empty() || c.p < 1 || c.p >= CMO_LOANCF_VECTSIZE) return;
  for (int32_t k = 0; k < CMO_LOANCF_NSTL; ++k) v->stl[k][c.p] = amount(c.ws, k);
}

} // namespace

double cm_stl_period_survival(const mb *mbp, mb_work *workp) {
  const wad *d = workp->w_wadp;
  const int32_t p = workp->fx.w_per;
  double s = 1.0;
  if (d) {
    const double base = d->wad_prevbal - d->wad_sched_princ;
    const double def = mbp->mb_vdefaultamt ? mbp->mb_vdefaultamt[p] : 0.0;
    if (base > 0) s = std::clamp((base - d->wad_prep_amt - def) / base, 0.0, 1.0);
  }
  workp->fx.w_survfrac = s;
  return s;
}

void cm_stl_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  period c = cm_stl_step(deal, pip, mbp, workp);
  mb_work_fixed &f = c.f;
  wstl &w = c.ws;
  // The period's deferred interest joins the accrued interest (a capitalisation set it to take
  // the accrued interest back to 0).
  f.w_stl_accrued_int += f.w_new_accrued_int;
  f.w_new_accrued_int = 0.0;
  cm_stl_period_survival(mbp, workp);
  pay_balance_reductions(c);
  move_capitalised(c);
  w.wstl_isp_pmt = w.wstl_isp_new = w.wstl_isp_pending = w.wstl_isp_accrued_tsf = 0.0;
  if (c.stl.pistl_isp) subsidy(c);
  if (c.stl.pistl_sap) allowance(c);
  if (c.stl.pistl_cons_fee > 0) consolidation_fee(c);
  repayment_fee(c);
  unit_servicing_fee(c);
  forgive_ibr(c);
  w.wstl_accrued_end = f.w_stl_accrued_int;
  w.wstl_units = c.stl.pistl_units_exact * f.w_unit_factor;
  if (w.wstl_tsf_state == 2) cm_stl_handle_tsf(deal, pip, mbp, workp, c.p);
  stay_alive(deal, f, w);
  add_to_groups(c);
  add_to_loan_vectors(c);
}

void cm_stl_curper_balloonext_test(cmop, pool *pip, mb *mbp, mb_work *workp, double x) {
  wstl &w = cm_stl_of(pip).pistl_wstl;
  w.wstl_balred_balloon = w.wstl_balred_accum * cm_stl_period_survival(mbp, workp) * (1.0 - x);
}

void cm_stl_curper_deffer_negam_cap_adj(cmop, pool *pip, mb *mbp, mb_work *workp) {
  mb_work_fixed &f = workp->fx;
  if (f.w_capint == 0.0) return;
  const double a = f.w_capint * (1.0 - cm_stl_period_survival(mbp, workp));
  f.w_capint -= a;
  cm_stl_of(pip).pistl_wstl.wstl_capint -= a;
}
