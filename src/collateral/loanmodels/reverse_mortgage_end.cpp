// Period end, forced prepayment and postings of a reverse mortgage (see
// collateral/loanmodels/reverse_mortgage_end.h).
#include "collateral/loanmodels/reverse_mortgage_end.h"

#include <algorithm>

#include "collateral/groups/subset_shares.h"
#include "collateral/loanmodels/reverse_mortgage_start.h"
#include "collateral/run/loancf_vects.h"
#include "collateral/studentloans/subsidy_payments.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr int32_t kNoGroupTotals = 2; // wad_run_kind of a run that adds nothing to groups
constexpr double kPutThreshold = 0.98; // share of a maximum claim amount that triggers the put

// One period end of one loan.
struct rml_close {
  cmop deal;
  pool *pip;
  mb *mbp;
  mb_work *w;
  pirml &r;
  pirml_period_state &st;
  int32_t p;
  double s; // the loan's share of what it posts (a pool split between groups)
};

rml_close make_close(cmop deal, pool *pip, mb *mbp, mb_work *w, pirml &r) {
  const mb_work_fixed &f = w->fx;
  return {deal, pip, mbp, w, r, r.pirml_st, f.w_per, f.w_split_on == 1 ? f.w_split_princ : 1.0};
}

void add(double *v, int32_t p, double x) {
  if (v) v[p] += x;
}

// The interest of the period accrues into the balance: it leaves the interest and the cash
// flow keeps only what left the lender (the negative payment).
void capitalise_interest(const rml_close &c) {
  mb &b = *c.mbp;
  const double i = b.mb_vinterest ? b.mb_vinterest[c.p] : 0.0;
  if (b.mb_vinterest) b.mb_vinterest[c.p] = 0.0;
  add(b.mb_vprincipal, c.p, i);
  add(b.mb_vschedprincipal, c.p, i);
}

// Draws and scheduled payments that entered the balance at the period's start are paid out:
// negative principal and cash flow.
void pay_out_start_amounts(const rml_close &c) {
  if (c.st.new_bal_timing == 0) return;
  const double d = (c.st.sched_pmt + c.st.draw_amt) * c.s;
  if (d == 0.0) return;
  add(c.mbp->mb_vschedprincipal, c.p, -d);
  add(c.mbp->mb_vprincipal, c.p, -d);
  add(c.mbp->mb_vcashflow, c.p, -d);
}

// The premium and the servicing amount are capitalised: the holder pays them (negative
// interest) and the balance grows by them (they leave the principal's negative part).
void capitalise_fees(const rml_close &c) {
  const double fees = c.st.mip_amt + c.st.serv_amt;
  c.st.cum_fees += fees;
  add(c.mbp->mb_vinterest, c.p, -fees * c.s);
  add(c.mbp->mb_vprincipal, c.p, fees * c.s);
  add(c.mbp->mb_vschedprincipal, c.p, fees * c.s);
}

const cmo_loan_strat *strata_of(const pirml &r) {
  return r.pirml_strat && r.pirml_strat->n > 0 ? r.pirml_strat : nullptr;
}

// The put test of a HECM loan from stratum j on: the share put (x) and the share left (y) of
// the loan, j moved past the strata put. The balance is compared with the maximum claim
// amounts at the loan's amount scale.
struct put_shares {
  double x = 0.0, y = 0.0;
  int32_t j = 0;
};

put_shares put_test(const rml_close &c) {
  put_shares ps{0.0, 0.0, c.st.strata_idx};
  const double balance = c.w->fx.w_balance;
  const double scale = c.w->fx.w_pmt_scale;
  const cmo_loan_strat *sv = strata_of(c.r);
  if (!sv) {
    ps.y = 1.0 - c.st.kept_back_frac;
    if (ps.j == 0 && kPutThreshold * c.r.pirml_max_claim_amount * scale <= balance) {
      ps.x = 1.0 - c.st.kept_back_frac;
      ps.y = 0.0;
      ps.j = 1;
    }
    return ps;
  }
  while (ps.j < sv->n && balance >= kPutThreshold * sv->values[ps.j] * scale)
    ps.x += sv->fractions[ps.j++];
  for (int32_t i = ps.j; i < sv->n; ++i) ps.y += sv->fractions[i];
  return ps;
}

// What leaves the balance: the amount, the surviving share and the part of the new balance
// kept back by a failed put.
struct forced_out {
  double a = 0.0, k = 1.0, remainder = 0.0;
};

forced_out put(const rml_close &c, const put_shares &ps) {
  const double balance = c.w->fx.w_balance;
  const double kb = c.st.kept_back_frac;
  double phi = ps.x / (ps.x + ps.y) * (1.0 - kb);
  const double fail =
      std::min(cm_stl_loan_stdvar(c.deal, c.pip, CMO_STD_RMTG_FHA_PUT_FAIL_PCT, c.p) / 100.0, 1.0);
  if (fail > 0) phi *= 1.0 - fail;
  forced_out o;
  o.a = balance * phi;
  c.st.fha_put = (balance + c.st.cum_put_amt) * phi;
  o.remainder = (balance - o.a) - balance * ps.y / (ps.x + ps.y) * (1.0 - kb);
  o.k = 1.0 - phi;
  return o;
}

void take_out(const rml_close &c, const forced_out &o, int32_t j) {
  mb &b = *c.mbp;
  mb_work_fixed &f = c.w->fx;
  add(b.mb_vprincipal, c.p, o.a * c.s);
  add(b.mb_vcashflow, c.p, o.a * c.s);
  if (b.mb_vbalance) b.mb_vbalance[c.p] *= o.k;
  if (b.mb_vbalance2) b.mb_vbalance2[c.p] *= o.k;
  c.st.cum_put_amt += o.a;
  f.w_balance *= o.k;
  // The calculator folded the period's surviving share into the loan's shares before the period
  // end; they shrink with the forced prepayment as well.
  f.w_pmt_factor *= o.k;
  f.w_perf_frac *= o.k;
  f.w_unit_factor *= o.k;
  f.w_pmt_scale *= o.k;
  c.st.kept_back_frac = f.w_balance > 0 ? std::clamp(o.remainder / f.w_balance, 0.0, 1.0) : 0.0;
  c.st.strata_idx = j;
}

// The loan's group and subset groups take amounts up to their last period, and not from a run
// that keeps no group totals.
bool takes_amounts(const rml_close &c, const group &g) {
  if (g.gp_stl_per > 0 && c.p > g.gp_stl_per) return false;
  const wad *m = c.w->w_wadp;
  return !(m && m->wad_run_kind == kNoGroupTotals);
}

bool is_level(int32_t k) {
  return k == CMO_RML_MAX_CLAIM_AMT || k == CMO_RML_PRINCIPAL_LIMIT || k == CMO_RML_AVAILABLE_LOC;
}

// A plain subset group takes by the loan's membership code: 1 all eight, 2 the five flows,
// 3 the three levels. Band strips and note groups take all eight at their share.
bool subset_takes(const group &g, int8_t code, int32_t k) {
  const bool plain =
      g.gp_kind != CMO_GROUP_XRS && g.gp_kind != CMO_GROUP_XRS_WACIO && g.gp_pnote_assoc_mode <= 0;
  if (!plain || code == 1) return true;
  return (code == 2 && !is_level(k)) || (code == 3 && is_level(k));
}

void post_amounts(const rml_close &c, group &g, double share, int8_t code) {
  for (int32_t k = 0; k < CMO_RML_NAMOUNTS; ++k)
    if (subset_takes(g, code, k)) add(g.run.GP_vrml[k], c.p, cm_rml_amount(c.st, k) * c.s * share);
}

void post_to_groups(const rml_close &c) {
  if (group *g = cm_resolve_groupno(c.deal, c.pip->pi_groupno); g && takes_amounts(c, *g))
    post_amounts(c, *g, 1.0, 1);
  if (c.deal->grp.cmo_nsubset_groups <= 0) return;
  cm_walk_loan_subset_codes(c.deal, c.pip, c.mbp, c.p, cmo_subset_convention::any_member,
                            [&](group &sub, double share, int8_t code) {
                              if (takes_amounts(c, sub)) post_amounts(c, sub, share, code);
                            });
}

// The eight values of the period into the per-loan vectors a host's pool callback reads
// (stored, not added: each period is written once).
void post_to_loan_vectors(const rml_close &c) {
  cmo_loancf_vects *v = cm_loancf_vects(c.deal);
  if (!v || v->rml[0].empty() || c.p < 1 || c.p >= CMO_LOANCF_VECTSIZE) return;
  for (int32_t k = 0; k < CMO_RML_NAMOUNTS; ++k) v->rml[k][c.p] = cm_rml_amount(c.st, k) * c.s;
}

} // namespace

double cm_rml_amount(const pirml_period_state &st, int32_t k) {
  switch (k) {
  case CMO_RML_MIP_AMT: return st.mip_amt;
  case CMO_RML_SERV_AMT: return st.serv_amt;
  case CMO_RML_SCHED_PMT: return st.sched_pmt;
  case CMO_RML_DRAW_AMT: return st.draw_amt;
  case CMO_RML_MAX_CLAIM_AMT: return st.max_claim_amt;
  case CMO_RML_PRINCIPAL_LIMIT: return st.principal_limit;
  case CMO_RML_AVAILABLE_LOC: return st.available_loc;
  default: return st.fha_put;
  }
}

double cm_rml_cur_max_claim_amt(cmop, const pool *, const mb_work *workp, const pirml &r,
                                const pirml_period_state &st) {
  const double scale = workp->fx.w_pmt_scale;
  const cmo_loan_strat *sv = strata_of(r);
  if (r.pirml_type != CMO_RML_HECM || !sv) return r.pirml_max_claim_amount * scale;
  double wsum = 0.0, vsum = 0.0;
  for (int32_t i = std::max(st.strata_idx, 0); i < sv->n; ++i) {
    wsum += sv->fractions[i];
    vsum += sv->fractions[i] * sv->values[i];
  }
  return wsum != 0.0 ? vsum / wsum * scale : 0.0;
}

void cm_rml_handle_force_prepay(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  pirml *r = cm_rml_of(pip);
  if (!r) return;
  const rml_close c = make_close(deal, pip, mbp, workp, *r);
  const bool payoff = c.p >= workp->fx.w_remterm;
  put_shares ps{0.0, 0.0, c.st.strata_idx};
  if (r->pirml_type == CMO_RML_HECM) ps = put_test(c);
  forced_out o;
  if (ps.x > 0) o = put(c, ps);
  if (payoff) o = {workp->fx.w_balance, 0.0, 0.0};
  if (ps.x > 0 || payoff) take_out(c, o, ps.j);
}

void cm_rml_curper_end(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  pirml *r = cm_rml_of(pip);
  if (!r) return;
  const rml_close c = make_close(deal, pip, mbp, workp, *r);
  capitalise_interest(c);
  pay_out_start_amounts(c);
  capitalise_fees(c);
  cm_rml_handle_force_prepay(deal, pip, mbp, workp);
  c.st.max_claim_amt = cm_rml_cur_max_claim_amt(deal, pip, workp, *r, c.st);
  const double k = workp->fx.w_pmt_factor;
  for (double *v : {&c.st.principal_limit, &c.st.available_loc, &c.st.init_draw_limit})
    if (*v > 0) *v *= k;
  post_to_groups(c);
  post_to_loan_vectors(c);
}
