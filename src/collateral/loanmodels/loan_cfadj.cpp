// The scenario's cash-flow adjustments of a loan period (codes 20, 25 and 29) and its
// forbearance recovery fractions (code 26). Code 20 works out the seven adjustment amounts of
// the period from their fractions and bases, and the balance reduction that the loan's
// ADDL_BALRED formula, the additional loss and (with forbearance treated as loss) the additional
// forbearance make, each limited to the principal still available; code 25 takes the period's
// loss share out of them; code 29 rescales the payment-based amounts.
//
// The calculator hands the principal available to code 20 in wad_sched_bal and takes the
// balance reduction back from wad_liq_add; the loan symbols read it as wad_addl_balred, with
// the part that forbearance treated as loss added in wad_addl_balred_forb.
#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "parser/front/expr_eval.h"

namespace {

constexpr double kRebaseMark = -999.999999; // an ADDL_FORB fraction at or below it re-bases
constexpr double kRebaseShift = 1000.0;
constexpr uint8_t kForbAsLoss = 1;
constexpr int32_t kNForbRecov = 5;

// The amount that a fraction of adjustment basis `basis` stands for. The reference balance is
// the loan's original balance, scaled by the share of the loan still outstanding for basis 2.
double basis_amount(const mb_work_fixed &f, int32_t basis) {
  switch (basis) {
  case 1: return f.w_balance;
  case 2: return f.w_perf_frac != 0 ? f.w_orig_bal * (f.w_pmt_scale / f.w_perf_frac) : 0.0;
  case 3: return f.w_orig_bal;
  case 5: return f.w_pmt;
  default: return 0.0;
  }
}

// A negative ADDL_FORB fraction recovers forborne balance: a fraction at or below -999.999999
// first takes the period's forborne balance as its base (and acts by the fraction plus 1000).
// The recovery takes at most the forborne balance and never adds to it.
double forb_recovery(wad &m, double f) {
  if (f <= kRebaseMark) {
    m.wad_adj_base = m.wad_prev_forb_accum;
    f += kRebaseShift;
  }
  return std::clamp(f * m.wad_adj_base, -m.wad_prev_forb_accum, 0.0);
}

// At most `avail` of a positive amount (none when nothing is available).
double limited(double amount, double avail) {
  return amount > avail ? std::max(avail, 0.0) : amount;
}

double &amount(wad &m, int32_t kind) { return m.wad_cfadj[kind]; }

// The loss and the forbearance treated as loss join the balance reduction, each limited to
// what is still available; returns the forbearance part that joined.
double loss_and_forbearance(const mb_work_fixed &f, wad &m, double &avail, double &balred) {
  double &loss = amount(m, OCMOCFADJ_ADDL_LOSS);
  loss = loss <= 0 ? 0.0 : limited(loss, avail);
  avail -= loss;
  balred += loss;
  double &forb = amount(m, OCMOCFADJ_ADDL_FORB);
  if (forb <= 0) return 0.0;
  forb = limited(forb, avail);
  if (f.w_cb_on[0] != kForbAsLoss) return 0.0;
  balred += forb;
  return forb;
}

void hand_back(wad &m, double balred, double forb_part) {
  m.wad_liq_add = m.wad_addl_balred = balred;
  m.wad_addl_balred_forb = forb_part;
}

} // namespace

int32_t cm_loan_cb_princ_adj(loan_call &c) {
  wad &m = cm_loan_cb_work_area(c);
  const mb_work_fixed &f = c.w->fx;
  const bool loss_on = cm_loan_cb_asset_level(c.deal);
  for (int32_t i = 0; i < CMO_WAD_NCFADJ; ++i) {
    m.wad_cfadj[i] = 0;
    const cfa_cfadj *adj = c.cfa ? &c.cfa->cfa_v_cfadj[i] : nullptr;
    if (!adj || adj->cfadj_nfrac <= 0 || !adj->cfadj_vfrac) continue;
    if ((i == OCMOCFADJ_ADDL_LOSS || i == OCMOCFADJ_ADDL_FORB) && !loss_on) continue;
    const double frac = cm_loan_cb_assum_value(c, adj->cfadj_vfrac, adj->cfadj_nfrac);
    m.wad_cfadj[i] = i == OCMOCFADJ_ADDL_FORB && frac < 0 ? forb_recovery(m, frac)
                                                            : frac * basis_amount(f, adj->cfadj_basis);
  }
  double avail = m.wad_sched_bal;
  double balred = 0;
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (s && s->cmpiserv_expr_addl_balred) {
    double d = cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, s->cmpiserv_expr_addl_balred, -1) *
               f.w_pmt_scale;
    if (d >= 0) d = limited(d, avail);
    avail -= d;
    balred += d;
  }
  const double forb_part = loss_and_forbearance(f, m, avail, balred);
  hand_back(m, balred, forb_part);
  return 0;
}

int32_t cm_loan_cb_cfadj_reduce(loan_call &c) {
  wad &m = cm_loan_cb_work_area(c);
  const mb_work_fixed &f = c.w->fx;
  const double keep = 1.0 - c.io[0];
  const double avail = c.io[1];
  const double forb = amount(m, OCMOCFADJ_ADDL_FORB);
  double x = m.wad_liq_add - amount(m, OCMOCFADJ_ADDL_LOSS);
  if (f.w_cb_on[0] == kForbAsLoss && forb > 0) x -= forb;
  x *= keep;
  m.wad_addl_pmt *= keep;
  for (int32_t i = 0; i < CMO_WAD_NCFADJ; ++i) {
    const int32_t basis = c.cfa ? c.cfa->cfa_v_cfadj[i].cfadj_basis : 0;
    if (i == OCMOCFADJ_ADDL_FORB && m.wad_cfadj[i] < 0) m.wad_cfadj[i] *= keep;
    else if (i == OCMOCFADJ_ADDL_ADVANCE || i >= OCMOCFADJ_ADDL_INTLOSS) continue;
    else if (basis == 1 || basis == 2) m.wad_cfadj[i] *= keep;
  }
  if (x >= 0) x = limited(x, avail);
  double remaining = avail - x;
  double balred = x;
  const double forb_part = loss_and_forbearance(f, m, remaining, balred);
  hand_back(m, balred, forb_part);
  return 0;
}

int32_t cm_loan_cb_cfadj_scale(loan_call &c) {
  wad &m = cm_loan_cb_work_area(c);
  for (int32_t i = 0; i < CMO_WAD_NCFADJ && c.cfa; ++i)
    if (c.cfa->cfa_v_cfadj[i].cfadj_basis == 5) m.wad_cfadj[i] *= c.io[0];
  return 0;
}

// The fractions of forborne balance recovered when the loan matures, prepays or defaults: the
// scenario's recovery vector for all of them, each kind's own vector where it has one.
int32_t cm_loan_cb_forb_recov(loan_call &c) {
  double *io = c.io;
  const cfassum *a = c.cfa;
  const cfaforb_recov_rec *all = a ? &a->cfa_forb_recov : nullptr;
  if (!all || all->cfaforb_recov_nfrac <= 0 || !all->cfaforb_recov_vfrac) {
    std::fill(io, io + kNForbRecov, 1.0);
    io[3] = 0.0;
  } else {
    std::fill(io, io + kNForbRecov,
              cm_loan_cb_assum_value(c, all->cfaforb_recov_vfrac, all->cfaforb_recov_nfrac));
  }
  for (int32_t k = 0; a && a->cfa_v_addl_forb_recovp && k < 3; ++k) {
    const cfaforb_recov_rec *r = a->cfa_v_addl_forb_recovp[k];
    if (r && r->cfaforb_recov_nfrac > 0 && r->cfaforb_recov_vfrac)
      io[k] = cm_loan_cb_assum_value(c, r->cfaforb_recov_vfrac, r->cfaforb_recov_nfrac);
  }
  return 0;
}
