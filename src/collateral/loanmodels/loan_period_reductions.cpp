// The period end's reductions and adjustments of a loan (code 13): the scenario's cash
// reduction (a share of the period's interest and scheduled principal not collected) and
// interest reduction (a cut of the coupon), posted into the loan's group, and the period's
// cash-flow adjustment amounts, completed for the miscellaneous interest of the interest basis
// and posted into the loan's group while the group runs.
#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/groups/subset_shares.h"
#include "collateral/loanmodels/gross_serv_fractions.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/loancf_vects.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr int32_t kBasisInterest = 4;  // a fraction of the period's interest
constexpr uint8_t kCallsAdjustments = 1 | 4; // code 20 computes the loan's adjustment amounts
constexpr int32_t kCashFlowEnded = 2;  // the loan's cash flow ended in the period

double at(const double *v, int32_t p) { return v ? v[p] : 0.0; }

// The period's interest less what the period's prepayment penalty adds to it, with the
// servicing fee: the base of the cash reduction and of the interest-basis adjustment.
double interest_base(const mb &b, int32_t p) {
  return b.mb_vinterest[p] + at(b.mb_vservfeeamt, p) - at(b.mb_vprepaypenalty, p);
}

// The loan's adjustment amounts of the period into the per-loan vectors that a host's pool
// callback reads (only while a pool callback is installed): stored, not added, so that each
// period shows this loan's own amounts. A loan whose cash flow ended in the period still stores
// its amounts.
static_assert(CMO_LOANCF_NCFADJ == CMO_WAD_NCFADJ);
void store_loan_vectors(const loan_call &c, const wad &m) {
  cmo_loancf_vects *v = cm_loancf_vects(c.deal);
  if (!v || c.per < 0 || c.per >= CMO_LOANCF_VECTSIZE) return;
  for (int32_t i = 0; i < CMO_LOANCF_NCFADJ; ++i)
    if (!v->cfadj[i].empty()) v->cfadj[i][c.per] = m.wad_cfadj[i];
}

void cash_reduction(loan_call &c, group &g) {
  const cfassum &a = *c.cfa;
  const double f = std::clamp(
      cm_loan_cb_assum_value(c, a.cfa_cash_reduce_vfrac, a.cfa_cash_reduce_nfrac), 0.0, 1.0);
  mb &b = *c.block;
  const int32_t p = c.per;
  const double i = f * interest_base(b, p);
  const double s = (at(b.mb_vschedprincipal, p) - cm_loan_cb_work_area(c).wad_addl_pmt_parts[1]) * f;
  b.mb_vcashflow[p] -= i + s;
  if (g.run.GP_vcash_reduction) g.run.GP_vcash_reduction[p] += i + s;
}

void interest_reduction(loan_call &c, group &g) {
  mb &b = *c.block;
  const int32_t p = c.per;
  double cut = 0;
  const double r = cm_calc_cfa_int_reduce_rate(c.deal, c.cfa, c.pip, c.block, c.w, p, &cut);
  cm_loan_cb_work_area(c).wad_addl_pmt_parts[0] = r;
  b.mb_vinterest[p] -= cut;
  b.mb_vcashflow[p] -= cut;
  if (g.run.GP_vint_reduction) g.run.GP_vint_reduction[p] += cut;
  // The kept net rate of the period falls with the coupon, never below minus the servicing rate.
  const mb_work_fixed &f = c.w->fx;
  if (f.w_rec_coupons && r != 0 && b.mb_vcoupon)
    b.mb_vcoupon[p] = std::max(b.mb_vcoupon[p] - r, -f.w_serv_rate);
}

} // namespace

void cm_loan_cb_period_reductions(loan_call &c) {
  const cfassum *a = c.cfa;
  if (!a) return;
  const bool cash = a->cfa_cash_reduce_nfrac > 0 && a->cfa_cash_reduce_vfrac;
  const bool interest = a->cfa_int_reduce_nrate > 0 && a->cfa_int_reduce_vrate;
  if (!cash && !interest) return;
  group *g = cm_resolve_groupno(c.deal, c.pip->pi_groupno);
  if (!g) return;
  if (cash) cash_reduction(c, *g);
  if (interest) interest_reduction(c, *g);
}

void cm_loan_cb_period_adjustments(loan_call &c) {
  // A loan without adjustments writes no per-loan vector: the pool's projection started them
  // empty (cm_clear_loancf_vects).
  if (!(c.w->fx.w_cb_flags & kCallsAdjustments)) return;
  wad *m = &cm_loan_cb_work_area(c);
  mb &b = *c.block;
  const int32_t p = c.per;
  const cfa_cfadj *misc = c.cfa ? &c.cfa->cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT] : nullptr;
  if (misc && misc->cfadj_nfrac > 0 && misc->cfadj_basis == kBasisInterest)
    m->wad_cfadj[OCMOCFADJ_ADDL_MISCINT] =
        cm_loan_cb_assum_value(c, misc->cfadj_vfrac, misc->cfadj_nfrac) * interest_base(b, p);
  b.mb_vinterest[p] += m->wad_cfadj[OCMOCFADJ_ADDL_MISCINT];
  b.mb_vcashflow[p] += m->wad_cfadj[OCMOCFADJ_ADDL_MISCINT];
  store_loan_vectors(c, *m);
  group *g = cm_resolve_groupno(c.deal, c.pip->pi_groupno);
  if (!g) return;
  // A group that an optional redemption retired takes no amounts after its redemption period.
  const bool open = (g->gp_stl_per == 0 || p <= g->gp_stl_per) && m->wad_per_result != kCashFlowEnded;
  if (!open) return;
  for (int32_t i = 0; i < CMO_WAD_NCFADJ; ++i)
    if (double *v = g->GP_vloancb[i]) v[p] += m->wad_cfadj[i];
  // The subset groups count the loan as it stood at the period's start.
  if (c.deal->grp.cmo_nsubset_groups > 0)
    cm_walk_loan_subset_shares(c.deal, c.pip, c.block, p, cmo_subset_convention::period_start,
                               [&](group &s, double share) {
                                 for (int32_t i = 0; i < CMO_WAD_NCFADJ; ++i)
                                   if (double *v = s.GP_vloancb[i]) v[p] += m->wad_cfadj[i] * share;
                               });
}
