// Set-up of a loan for a run (step code 0): the loan work area, and the arming of the loan-level
// features of the run. The features whose per-run state the work record does not carry yet stop
// the run with a message naming the feature, rather than projecting the loan without them.
#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_arrearage.h"
#include "collateral/loanmodels/loan_draws.h"
#include "collateral/loanmodels/loan_nonperforming_setup.h"
#include "collateral/loanmodels/loan_ratemod_tracking.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/loanmodels/phase_loan_run.h"
#include "collateral/loanmodels/reverse_mortgage_start.h"
#include "collateral/loanmodels/swap_leg_setup.h"
#include "collateral/studentloans/run_setup.h"
#include "collateral/loanmodels/wb_lease_income.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"

namespace {

constexpr uint32_t kServPaymonthTest = 0x4000; // test the payment months
constexpr int32_t kCfadjBasisScale = 5;        // an adjustment scaled by the period's loss share
// Coupon and amortisation kinds of the calculator that the loan's formulas select.
constexpr uint8_t kCouponByFormula = 4;        // the callback sets the coupon (code 2)
constexpr uint8_t kAmortLevel = 1;
constexpr uint8_t kAmortAdjustable = 2;
constexpr uint8_t kAmortSchedule = 5;
constexpr uint8_t kAmortPaymentByFormula = 6;  // the callback sets the payment (code 15)
constexpr uint8_t kAmortPrincipalByFormula = 7; // the callback sets the principal (code 16)
constexpr uint8_t kAmortLevelWithDraws = 8;
// Steps the one-period step raises for the loan (w_cb_flags).
constexpr uint8_t kCallBalanceReduction = 1;   // code 20 for ADDL_BALRED
constexpr uint8_t kCallAddlPayment = 2;        // code 21
constexpr uint8_t kCallAdjustments = 4;        // code 20 for the other adjustment kinds
constexpr uint8_t kCallScale = 8;              // code 29: an adjustment follows the payment

// The first loan-level feature of the loan that the set-up cannot arm yet, or NULL.
const char *unbuilt_feature(const loan_call &c) {
  const pool *pip = c.pip;
  const cmpiserv *s = pip ? pip->pi_cmpiservp : nullptr;
  if (s) {
    if (s->cmpiserv_flags & kServPaymonthTest) return "Payment-month tests";
  }
  return nullptr;
}

// The coupon and payment modes that the loan's formulas impose, and the steps they ask for.
void formula_modes(mb_work_fixed &f, const cmpiserv &s) {
  if (s.cmpiserv_flags & CMO_SERV_HAS_FORMULA) {
    if (s.cmpiserv_expr_grossrate) {
      f.w_coupon_type = kCouponByFormula;
      if (f.w_amort_type == kAmortAdjustable) f.w_amort_type = kAmortLevel;
      f.w_track_coupon = 1;
    }
    if (s.cmpiserv_expr_addl_balred) f.w_cb_flags |= kCallBalanceReduction;
    if (s.cmpiserv_expr_addl_pmt) f.w_cb_flags |= kCallAddlPayment;
    if (s.cmpiserv_expr_curpmt) f.w_amort_type = kAmortPaymentByFormula;
    else if (s.cmpiserv_expr_amort) f.w_amort_type = kAmortPrincipalByFormula;
    if (s.cmpiserv_expr_servfee) f.w_track_coupon = 1;
  }
  // A schedule comes after the formulas, so it wins.
  if (s.cmpiserv_flags & CMO_SERV_AMORT_SCHEDULE) f.w_amort_type = kAmortSchedule;
  if (s.cmpiserv_master_serv > 0) f.w_track_coupon = 1;
}

// The work area's values a run starts from; the coupon limits of a later period take the
// run's starting coupon as the loan's original one.
void clear_work_area(mb_work_fixed &f, wad &m) {
  m.wad_odd_first_val = 0;
  m.wad_ratemod_flags = 0;
  m.wad_ratemod_total = 0;
  m.wad_ratemod_applyto = 0;
  m.wad_strip_rate = 0;
  m.wad_strip_taken = 0;
  m.wad_alt_rate2 = f.w_gross_rate;
  m.wad_pending_coupon = m.wad_pending_rate_frac = m.wad_pending_payment = 0;
}

// An adjustment kind with fractions asks for code 20 through `bit`; one of basis 5 asks for
// code 29 whatever its fractions.
void arm_kind(mb_work_fixed &f, const cfa_cfadj &adj, uint8_t bit) {
  if (adj.cfadj_nfrac > 0) f.w_cb_flags |= bit;
  if (adj.cfadj_basis == kCfadjBasisScale) f.w_cb_flags |= kCallScale;
}

// The forbearance amounts of the loan (its servicing record's, times the record's scale) and
// their treatment: the method the record gives, else the deal's default (as non-principal
// balance when the deal gives none).
void arm_forbearance(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  int32_t t = c.deal->coll.forb_default_treatment;
  for (int32_t k = 0; k < 3; ++k) {
    f.w_cb_amt[k] = 0;
    f.w_cb_on[k] = 0;
  }
  if (s && s->serv_forb_treatment == 0) {
    if (t != 1) t = 2;
    const double amt = s->serv_forb_amount * s->serv_forb_factor;
    f.w_cb_amt[0] = f.w_cb_amt[t] = amt;
    f.w_cb_on[t] = 1;
  } else if (s) {
    const double given[3] = {s->serv_forb_amount, s->serv_forb_loss, s->serv_forb_nonpbal};
    for (int32_t k = 0; k < 3; ++k) {
      f.w_cb_amt[k] = given[k] * s->serv_forb_factor;
      if (f.w_cb_amt[k] != 0) f.w_cb_on[k] = 1;
    }
    t = s->serv_forb_treatment;
  }
  // The first switch is the mode itself: 1 forbearance as a loss, 2 as a non-principal balance.
  if (t == 1) {
    f.w_cb_on[0] = f.w_cb_on[1] = 1;
  } else {
    f.w_cb_on[0] = 2;
    f.w_cb_on[2] = 1;
  }
  f.w_forb_method = f.w_cb_on[0];
  f.w_forb_as_loss = f.w_cb_on[1];
  f.w_forb_as_nonpbal = f.w_cb_on[2];
  f.w_forb_loss_in_rules = 0; // the deal keeps no forbearance-in-rules setting
  f.w_forb_severity_method = c.cfa ? static_cast<uint8_t>(c.cfa->cfa_loss_severity_forb_method) : 0;
}

// The scenario's adjustments and the loan's forbearance arm the steps that carry them. The loss
// and forbearance adjustments, and forbearance itself, belong to loan-level (whole-loan) deals.
void arm_adjustments(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  const cfa_cfadj *adj = c.cfa ? c.cfa->cfa_v_cfadj : nullptr;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (cm_loan_cb_asset_level(c.deal)) {
    if (adj && !(f.w_cb_flags & kCallBalanceReduction))
      arm_kind(f, adj[OCMOCFADJ_ADDL_LOSS], kCallBalanceReduction);
    f.w_cb_on[0] = 0;
    const bool forb_adj = adj && adj[OCMOCFADJ_ADDL_FORB].cfadj_nfrac > 0;
    if (forb_adj || (s && s->serv_forb_amount > 0 && s->serv_forb_factor > 0)) {
      if (adj && !(f.w_cb_flags & kCallBalanceReduction))
        arm_kind(f, adj[OCMOCFADJ_ADDL_FORB], kCallBalanceReduction);
      arm_forbearance(c);
    }
  }
  if (!adj) return;
  for (int32_t kind : {OCMOCFADJ_ADDL_MISCINT, OCMOCFADJ_ADDL_PRINC, OCMOCFADJ_ADDL_ADVANCE,
                       OCMOCFADJ_ADDL_INTLOSS})
    if (!(f.w_cb_flags & kCallAdjustments)) arm_kind(f, adj[kind], kCallAdjustments);
}

// A loan with a draw term and a credit line (MAX_DRAW or a draw formula) draws in this run
// through its draw curve of the deal's draw-rate type.
void arm_draws(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_draw_mode = 0;
  const loanattr *la = c.pip ? c.pip->pi_loanattrp : nullptr;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  const bool formula = s && s->cmpiserv_expr_draw;
  if (!la || la->la_draw_term <= 0 || (la->la_max_draw <= 0 && !formula)) return;
  f.w_draw_mode = f.w_draws_seen = 1;
  if (!formula) f.w_draw_factor = la->la_max_draw;
  if (f.w_amort_type == kAmortLevel) f.w_amort_type = kAmortLevelWithDraws;
  const int32_t id = c.cfa ? c.cfa->cfa_draw_type : 0;
  cm_setup_w_draw_ppc(c.deal, c.pip, c.w, id);
  f.w_draw_curve_id = static_cast<uint8_t>(id);
  // A NON_REVOLVING line shrinks with prepayments as well as defaults.
  f.w_draw_net_of_prepay = s && (s->cmpiserv_flags2 & CMO_SERV2_NON_REVOLVING) ? 1 : 0;
}

} // namespace

wad *cm_alloc_wadp(cmop deal) {
  wad *m = cmo_alloc_record<wad>(deal);
  if (m) m->wad_scale = 1.0;
  return m;
}

wad &cm_loan_cb_work_area(loan_call &c) {
  if (!c.w->w_wadp) c.w->w_wadp = cm_alloc_wadp(c.deal);
  return *c.w->w_wadp;
}

// The work area is made on the first run of a work record and kept for its later runs.
int32_t cm_loan_cb_init(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_cb_flags = 0;
  f.w_min_remterm_per = 0;
  if (const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr) formula_modes(f, *s);
  if (const char *what = unbuilt_feature(c)) return cm_loan_cb_unbuilt(c.deal, what);
  if (c.pip) arm_adjustments(c);
  if (c.pip) cm_loan_cb_track_ratemod(c);
  if (cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr; s && s->cmpiserv_arrearagep)
    cm_init_arr_cfs(c.deal, c.w, s->cmpiserv_arrearagep);
  if (c.cfa) f.w_spec_fee_base = static_cast<uint8_t>(c.cfa->cfa_spserv_balance_basis);
  clear_work_area(f, cm_loan_cb_work_area(c));
  cm_loan_cb_nonperf_init(c);
  arm_draws(c);
  cm_loan_cb_balloonext_setup(c);
  // A PIK loan's rate fraction comes from code 19 each period, from its own start balance.
  if (const cmo_pik *pik = c.pip ? cm_pool_pik(c.pip->pi_cmpiservp) : nullptr) {
    f.w_rate_frac_on = 1;
    f.w_rate_frac_bal = pik->pik_startbal;
    f.w_rate_frac_def = 0;
    f.w_rate_frac_carry = 0;
    cm_loan_cb_post_pik(c, 0);
  }
  if (c.pip && c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_phasep)
    cm_mb_user_phase_loan_init(c.deal, c.pip);
  if (c.pip && c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_pistlp)
    cm_stl_init_wp(c.deal, c.pip, c.block, c.w);
  if (cm_rml_of(c.pip)) cm_rml_init_wp(c.deal, c.pip, c.w);
  if (c.pip && c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_piwbp)
    cm_wb_curper_init(c.deal, c.pip);
  if (c.pip && cm_is_swap_leg(*c.pip)) cm_swap_leg_setup(c.deal, c.pip, c.w);
  return 0;
}
