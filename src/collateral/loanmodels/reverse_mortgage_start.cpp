// Set-up, period start and amortisation of a reverse mortgage (see
// collateral/loanmodels/reverse_mortgage_start.h).
#include "collateral/loanmodels/reverse_mortgage_start.h"

#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/studentloans/subsidy_payments.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"

namespace {

// Draw-rate bases of the scenario (cfa_draw_basis) that the model reads; any other basis takes
// the rate of the current maximum claim amount.
constexpr int32_t kDrawOfCurrentLine = 2;
constexpr int32_t kDrawOfInitialLine = 3;
constexpr double kNoInitLimit = -1.0;

int32_t loan_period(const mb_work_fixed &f) { return f.w_per + f.w_age_offset; }

// The scheduled payment per unit at loan period q: the initial period's own terms while they
// apply, none past the payment term.
double sched_payment(const pirml &r, int32_t q) {
  if (q > r.pirml_sched_pmt_term) return 0.0;
  if (q <= r.pirml_init_per_len && r.pirml_initp) return r.pirml_initp->pirml_sched_pmt;
  return r.pirml_sched_pmt;
}

// The period's draw rate as the loan callback's draw-rate code gives it (the engine's draw flag
// raised for the call), turned into an amount by the scenario's draw-rate basis.
double period_draw(mb *mbp, mb_work *workp, const pirml &r,
                   const pirml_period_state &st, const cfassum *cfa) {
  mb_work_fixed &f = workp->fx;
  if (!st.draws_enabled || !cfa || cfa->cfa_draw_n_rates < 1 || !cfa->cfa_draw_vrates) return 0.0;
  double rate = 0.0;
  f.w_draw_mode = 1;
  cmbs_raise_cb(mbp, workp, CMBS_CB_DRAW, &rate);
  f.w_draw_mode = 0;
  if (rate == 0.0) return 0.0;
  switch (cfa->cfa_draw_basis) {
  case kDrawOfCurrentLine: return st.available_loc > 0 ? rate * st.available_loc : 0.0;
  case kDrawOfInitialLine: return r.pirml_available_loc > 0 ? rate * r.pirml_available_loc : 0.0;
  default: return rate * st.max_claim_amt;
  }
}

} // namespace

pirml *cm_rml_of(const pool *pip) {
  return pip && pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pirmlp : nullptr;
}

void cm_rml_init_wp(cmop, pool *pip, mb_work *workp) {
  pirml *r = cm_rml_of(pip);
  if (!r) return;
  mb_work_fixed &f = workp->fx;
  pirml_period_state &st = r->pirml_st;
  st = pirml_period_state{};
  f.w_amort_type = CMO_AMORT_REVERSE_MORTGAGE;
  // No defaults: the calculator reads the no-activity default type with a zero rate.
  f.w_def_type = CMO_DEF_NOACTIVITY;
  f.w_mdr = 0.0;
  st.draws_enabled = f.w_draw_mode;
  f.w_draw_mode = 0;
  st.max_claim_amt = r->pirml_max_claim_amount;
  st.principal_limit = r->pirml_principal_limit;
  st.available_loc = r->pirml_available_loc;
  st.init_draw_limit = r->pirml_init_per_len > 0 && r->pirml_initp
                           ? r->pirml_initp->pirml_available_loc
                           : kNoInitLimit;
}

void cm_rml_curper_start(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  pirml *r = cm_rml_of(pip);
  if (!r) return;
  mb_work_fixed &f = workp->fx;
  pirml_period_state &st = r->pirml_st;
  const int32_t q = loan_period(f);
  const double s = f.w_pmt_scale;
  st.new_bal_timing =
      static_cast<int32_t>(cm_stl_loan_stdvar(deal, pip, CMO_STD_RMTG_NEW_BALANCE_TIMING, f.w_per));
  st.sched_pmt = sched_payment(*r, q) * s;
  st.serv_amt = r->pirml_servicing_fee * s;
  st.fha_put = 0.0;
  st.draw_amt = period_draw(mbp, workp, *r, st, cm_active_cfassump(deal));
  if (st.new_bal_timing != 0) {
    if (st.draw_amt != 0.0) {
      cm_rml_limit_draw_by_avail_loc(deal, pip, *r, st, q);
      f.w_balance += st.draw_amt;
    }
    f.w_balance += st.sched_pmt;
  }
  st.mip_amt = r->pirml_mip_rate > 0 ? f.w_balance * r->pirml_mip_rate / 1200.0 : 0.0;
}

void cm_rml_limit_draw_by_avail_loc(cmop, pool *, const pirml &r, pirml_period_state &st,
                                    int32_t q) {
  double d = st.draw_amt;
  double &a = st.init_draw_limit;
  double &c = st.available_loc;
  if (q <= r.pirml_init_per_len && a >= 0 && a < d) d = a;
  if (c >= 0 && c < d) d = c;
  st.draw_amt = d;
  if (a >= 0) a = std::max(a - d, 0.0);
  if (c >= 0) c = std::max(c - d, 0.0);
}

void cm_rml_curper_amort(cmop deal, pool *pip, mb_work *workp) {
  pirml *r = cm_rml_of(pip);
  if (!r) return;
  mb_work_fixed &f = workp->fx;
  pirml_period_state &st = r->pirml_st;
  // A growth rate of -1 (the parser's default) grows the line with the note rate and the MIP.
  const double g = r->pirml_growth_rate == CMO_RML_NO_GROWTH
                       ? 1.0 + f.w_gross_mrate + r->pirml_mip_rate / 1200.0
                       : 1.0 + r->pirml_growth_rate / 1200.0;
  if (st.principal_limit > 0) st.principal_limit *= g;
  if (st.available_loc > 0) st.available_loc *= g;
  double pmt = -(st.mip_amt + st.serv_amt);
  if (st.new_bal_timing == 0) {
    const cfassum *cfa = cm_active_cfassump(deal);
    if (cfa && cfa->cfa_draw_basis == kDrawOfCurrentLine) st.draw_amt *= g;
    cm_rml_limit_draw_by_avail_loc(deal, pip, *r, st, loan_period(f));
    pmt -= st.sched_pmt + st.draw_amt;
  }
  f.w_pmt = pmt;
}
