// Swap assets following a reference that is not a child-deal tranche: such a reference records
// no interest shortfall and no write-downs, so the interest-shortfall cover and the write-down
// adjustments have nothing to act on here.
#include "collateral/loanmodels/swap_follow.h"

#include <algorithm>

#include "collateral/loanmodels/swap_share.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/features/derivative_assets.h"

namespace {

constexpr double kWholePct = 100.0;

void set_if(double *v, int32_t p, double x) {
  if (v) v[p] = x;
}

struct swap_terms {
  int32_t kind;        // CMO_AGENCY_CDS, _CPS or _TRS
  bool hedge;
  bool funded;
  bool loss_principal; // protection pays the loss (LOSS AT_LIQUIDATION), not the default
  bool follows;        // the swap follows another asset (not its own reference)
  double r;            // share ratio: the swap's unit scale over the reference's
  double f;            // share of the reference: REF_PCT times r, / 100
};

swap_terms terms_of(const pool &pip, const mb_work &work, const swap_ref_snapshot &s) {
  const cmpiserv &serv = *pip.pi_cmpiservp;
  const pi_cdsinfo *cds = serv.serv_cdsinfo;
  const double r = cm_swap_share_ratio(cm_wad_unit_scale(work.w_wadp), s.unit_scale);
  return {pip.pi_agency,
          pip.pi_hedge_code != 0,
          cds && cds->cds_funded,
          cds && cds->cds_at_liquidation,
          serv.serv_ref_pip && serv.serv_ref_pip != &pip,
          r,
          serv.cmpiserv_ref_pct * r / kWholePct};
}

// The swap has ended: nothing of it is left.
void end_state(mb_work_fixed &w) {
  w.w_unit_factor = w.w_pmt_scale = w.w_balance = w.w_def_amt = 0;
}

// While the swap runs its survival, scale, balance and default follow the reference's; at or
// after its term they end. Returns the swap's deferred balance of the period.
double follow_state(mb_work_fixed &w, const swap_ref_snapshot &s, const swap_terms &t) {
  if (w.w_per > w.w_remterm) {
    end_state(w);
    return 0;
  }
  w.w_unit_factor = s.survival * t.r;
  w.w_pmt_scale = s.scale * t.r;
  w.w_balance = std::max(s.balance * t.f, 0.0);
  w.w_def_amt = s.default_amt * t.f;
  return s.deferred * t.f;
}

// Credit-default kinds: premium, protection, principal and balance of the period.
void credit_default_period(cmop deal, mb &b, mb_work_fixed &w, const swap_ref_snapshot &s,
                           const swap_terms &t) {
  const int32_t p = w.w_per;
  double &interest = b.mb_vinterest[p];
  if (t.kind == CMO_AGENCY_TRS) {
    interest = -interest; // the premium is paid
    if (!t.hedge) interest += s.interest * t.f;
  }
  b.mb_vcashflow[p] = interest;
  const double a = s.default_amt * t.f, l = s.loss * t.f, r = s.recovered * t.f;
  const double net = (t.loss_principal ? l : a) - r;
  set_if(b.mb_vimplied_writedown, p, 0);
  set_if(b.mb_vlossprincipal, p, t.loss_principal ? l : a);
  set_if(b.mb_vrecovprincipal, p, r);
  set_if(b.mb_vdefaultamt, p, a);
  if (!t.funded) {
    b.mb_vprincipal[p] = -net;
    set_if(b.mb_vschedprincipal, p, 0);
    b.mb_vcashflow[p] -= net;
  } else {
    b.mb_vprincipal[p] = s.principal * t.f;
    set_if(b.mb_vschedprincipal, p, s.sched * t.f);
    b.mb_vcashflow[p] += b.mb_vprincipal[p];
  }
  double deferred = 0;
  if (t.follows) {
    deferred = follow_state(w, s, t);
    if (p >= w.w_remterm) {
      // At its term a funded swap is repaid what is left of its balance.
      if (t.funded) {
        b.mb_vprincipal[p] += w.w_balance;
        b.mb_vcashflow[p] += w.w_balance;
      }
      end_state(w);
      deferred = 0;
    }
  }
  b.mb_vbalance[p] = w.w_balance + (t.loss_principal ? deferred : 0);
  set_if(b.mb_vbalance2, p, w.w_balance);
  if (!t.funded) cm_update_cds_notional_amort(deal, &b, p, t.f * s.principal, b.mb_vbalance[p]);
}

// A CPS passes the reference's interest away.
void interest_pass_period(mb &b, mb_work_fixed &w, const swap_ref_snapshot &s,
                          const swap_terms &t) {
  const int32_t p = w.w_per;
  if (!t.hedge) {
    const double paid = s.interest * t.f;
    b.mb_vinterest[p] -= paid;
    b.mb_vcashflow[p] -= paid;
    if (b.mb_voptimalinterest) b.mb_voptimalinterest[p] -= paid;
  }
  double deferred = 0;
  if (p < w.w_remterm) deferred = follow_state(w, s, t);
  else end_state(w);
  b.mb_vbalance[p] = w.w_balance + deferred;
  set_if(b.mb_vbalance2, p, w.w_balance);
}

} // namespace

void cm_update_cds_notional_amort(cmop, mb *mbp, int32_t per, double amort, double notional) {
  set_if(mbp->mb_vcds_notional_amort, per, amort);
  set_if(mbp->mb_vcds_notional_bal, per, notional);
}

bool cm_swap_follows_by_kind(const pool &pip) {
  return pip.pi_agency == CMO_AGENCY_CDS || pip.pi_agency == CMO_AGENCY_CPS ||
         pip.pi_agency == CMO_AGENCY_TRS;
}

void cm_swap_follow_period(cmop deal, pool *pip, mb *mbp, mb_work *workp,
                           const swap_ref_snapshot &s) {
  const swap_terms t = terms_of(*pip, *workp, s);
  if (t.kind == CMO_AGENCY_CPS) interest_pass_period(*mbp, workp->fx, s, t);
  else credit_default_period(deal, *mbp, workp->fx, s, t);
}
