// Set-up of a loan for a run (step code 0): the loan work area, and the arming of the loan-level
// features of the run. The features whose per-run state the work record does not carry yet stop
// the run with a message naming the feature, rather than projecting the loan without them.
#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/studentloans/run_setup.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"

namespace {

constexpr int32_t kSwapCategory = 8;           // "SWAP" of pool_category_namelist
constexpr uint32_t kServSwapAsset = 0x100;     // a validated swap asset or a swap's anchor
constexpr uint32_t kServPaymonthTest = 0x4000; // test the payment months
constexpr int32_t kCfadjBasisScale = 5;        // an adjustment scaled by the period's loss share
// Coupon and amortisation kinds of the calculator that the loan's formulas select.
constexpr uint8_t kCouponByFormula = 4;        // the callback sets the coupon (code 2)
constexpr uint8_t kAmortLevel = 1;
constexpr uint8_t kAmortAdjustable = 2;
constexpr uint8_t kAmortSchedule = 5;
constexpr uint8_t kAmortPaymentByFormula = 6;  // the callback sets the payment (code 15)
constexpr uint8_t kAmortPrincipalByFormula = 7; // the callback sets the principal (code 16)
// Steps the one-period step raises for the loan (w_cb_flags).
constexpr uint8_t kCallBalanceReduction = 1;   // code 20 for ADDL_BALRED
constexpr uint8_t kCallAddlPayment = 2;        // code 21

// The assumptions arm a cash-flow adjustment of the loan: a kind with fractions, or one of basis 5.
bool adjustments_armed(const cfassum *cfa) {
  if (!cfa) return false;
  for (const cfa_cfadj &a : cfa->cfa_v_cfadj)
    if (a.cfadj_nfrac > 0 || a.cfadj_basis == kCfadjBasisScale) return true;
  return false;
}

// The first loan-level feature of the loan that the set-up cannot arm yet, or NULL.
const char *unbuilt_feature(const loan_call &c) {
  const pool *pip = c.pip;
  const cmpiserv *s = pip ? pip->pi_cmpiservp : nullptr;
  const loanattr *la = pip ? pip->pi_loanattrp : nullptr;
  if (s) {
    if (s->cmpiserv_arrearagep) return "ARREARAGE cash flows";
    if (s->serv_forb_amount > 0 && s->serv_forb_factor > 0) return "Forbearance amounts";
    if (s->serv_unmodified_pip) return "Rate-modification tracking";
    if (s->cmpiserv_non_performing) return "NON_PERFORMING treatment";
    if (s->cmpiserv_phasep) return "PHASE loans";
    if (s->cmpiserv_pirmlp) return "REVERSE_MORTGAGE loans";
    if (s->cmpiserv_piwbp) return "Whole-business loans";
    if (s->cmpiserv_flags & kServPaymonthTest) return "Payment-month tests";
    if ((s->cmpiserv_flags & kServSwapAsset) || s->serv_ref_pip == pip) return "Swap assets";
  }
  if (pip && pip->pi_category == kSwapCategory) return "Swap assets";
  if (adjustments_armed(c.cfa)) return "Cash-flow adjustments (cfa_v_cfadj)";
  if (la && la->la_draw_term > 0 && (la->la_max_draw > 0 || (s && s->cmpiserv_expr_draw)))
    return "Draws (DRAW_TERM)";
  if (c.w->fx.w_balloon_per > 0 && cm_loan_cb_balloonext_on(c.deal))
    return "Balloon extensions";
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

} // namespace

wad *cm_alloc_wadp(cmop deal) { return cmo_alloc_record<wad>(deal); }

// The work area is made on the first run of a work record and kept for its later runs.
int32_t cm_loan_cb_init(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_cb_flags = 0;
  f.w_min_remterm_per = 0;
  if (const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr) formula_modes(f, *s);
  if (const char *what = unbuilt_feature(c)) return cm_loan_cb_unbuilt(c.deal, what);
  if (c.cfa) f.w_spec_fee_base = static_cast<uint8_t>(c.cfa->cfa_spserv_balance_basis);
  if (!c.w->w_wadp) c.w->w_wadp = cm_alloc_wadp(c.deal);
  clear_work_area(f, *c.w->w_wadp);
  // A PIK loan's rate fraction comes from code 19 each period, from its own start balance.
  if (const cmo_pik *pik = c.pip ? cm_pool_pik(c.pip->pi_cmpiservp) : nullptr) {
    f.w_rate_frac_on = 1;
    f.w_rate_frac_bal = pik->pik_startbal;
    f.w_rate_frac_def = 0;
    f.w_rate_frac_carry = 0;
  }
  if (c.pip && c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_pistlp)
    cm_stl_init_wp(c.deal, c.pip, c.block, c.w);
  return 0;
}
