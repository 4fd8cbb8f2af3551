// The period end of a loan (code 13): the close of the loan's period after its cash flows are
// stored, as a fixed sequence of steps. A side run returns at once; otherwise: the draws, the
// delinquent amounts (loan_delinquency.cpp), group items, the loan models' period ends, the
// interest-rate swap, interest held before the first payment and in an odd first period
// (loan_intrateswap.cpp, loan_odd_first_period.cpp), non-performing treatment, reductions and
// adjustments (loan_period_reductions.cpp), the values held for the period's
// end, the payment-in-kind balances, the arrearage, then either the move of the period onto its
// collateral period (POOL_TO_COLL_SHIFT) or the define-variables and the no-activity restore.
// The steps that post into groups or run a loan model are served only where the loan carries
// the feature; a feature that is not built stops the run with a message naming it, so that no
// period closes without it.
#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_arrearage.h"
#include "collateral/loanmodels/loan_first_periods.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/loanmodels/phase_loan_run.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/loanmodels/reverse_mortgage_end.h"
#include "collateral/studentloans/period_end.h"
#include "collateral/loanmodels/swap_period.h"
#include "collateral/loanmodels/wb_period_end.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "symbols/collateral/collat_definevar_accum.h"
#include "symbols/scripts/prepay_debug.h"

namespace {

constexpr double kLiveBalance = 0.0005; // a balance below it has no units left
constexpr double kArrearsBalance = 1e-10; // keeps a loan with arrears from ending
constexpr double kPendingZero = 1e-20;    // a held value at or below it sets 0

// The loan's group when the period has amounts for it; a group number that does not resolve is
// reported.
group *loan_group(const loan_call &c) {
  const mb_work_fixed &f = c.w->fx;
  const bool draws = f.w_draw_mode && c.deal->items.cmo_whole_loan && c.block->mb_vdraws;
  const bool fee = f.w_exit_fee_per > 0 && f.w_exit_fee_pct > 0;
  const bool units = c.deal->items.coll_need_flags & CMO_COLL_SYM_N_UNITS;
  if (!draws && !fee && !units) return nullptr;
  return cm_resolve_groupno(c.deal, c.pip->pi_groupno);
}

// A whole-loan deal counts the loan's draws in its group, and as negative amortisation when the
// deal handles that itself.
void post_draws(const loan_call &c, group &g) {
  const mb_work_fixed &f = c.w->fx;
  if (!f.w_draw_mode || !c.deal->items.cmo_whole_loan || !c.block->mb_vdraws) return;
  double *draws = g.run.GP_vdraws;
  if (!draws) return;
  const double d = c.block->mb_vdraws[c.per];
  draws[c.per] += d;
  if (c.deal->settings.deal_handles_negam && g.run.GP_vnegam) g.run.GP_vnegam[c.per] += d;
}

// The period's group items: the balloon-extension fee the calculator charged, and the loan's
// units while it is outstanding. Forborne new defaults come from the calculator's forbearance
// of a defaulting loan, which the calculator refuses, so there are none to post.
void post_group_items(const loan_call &c, group &g) {
  const mb_work_fixed &f = c.w->fx;
  group_run &r = g.run;
  if (f.w_exit_fee_per > 0 && f.w_exit_fee_pct > 0 && r.GP_vblnext_fee)
    r.GP_vblnext_fee[c.per] += f.w_exit_fee_amt;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if ((c.deal->items.coll_need_flags & CMO_COLL_SYM_N_UNITS) && r.GP_vn_units && s &&
      f.w_balance >= kLiveBalance)
    r.GP_vn_units[c.per] += s->cmpiserv_n_units * f.w_pmt_scale;
}

// A loan whose next payment lies some periods ahead pays no interest in cash before it (the
// periods up to one payment interval before that payment).
void interest_before_next_payment(loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (!s || c.per >= s->cmpiserv_nextpay_mos) return;
  const mb_work_fixed &f = c.w->fx;
  if (c.per > s->cmpiserv_nextpay_mos - (f.w_nonmonthly ? f.w_months_per_pay : 1)) return;
  mb &b = *c.block;
  const int32_t p = c.per;
  b.mb_vcashflow[p] -= b.mb_vinterest[p];
  b.mb_vinterest[p] = 0;
  for (double *v : {b.mb_vservfeeamt, b.mb_voptimalinterest, b.mb_voptimalinterest_premod})
    if (v) v[p] = 0;
}

// The arrears of the period at the loan's rates; what the arrears pay joins the period's
// interest and cash flow (and its deferred interest, when the block keeps that).
void arrearage(loan_call &c, cmpiserv_arrearage *arr) {
  const mb_work_fixed &f = c.w->fx;
  // The severity kind is the one the calculator keeps (w_def_unit): the amount kinds carry
  // no fraction, so the arrears take none (kind 2) or all (kinds 3 and 4).
  const double severity = f.w_def_unit == 2 ? 0.0
                          : f.w_def_unit == 3 || f.w_def_unit == 4 ? 1.0
                                                                   : f.w_severity;
  const int32_t final_pay = c.w->w_wadp && c.w->w_wadp->wad_prevbal <= kArrearsBalance ? 1 : 0;
  cm_calc_arr_cfs(c.deal, c.pip, arr, c.per, f.w_smm, f.w_mdr, severity, final_pay);
  mb &b = *c.block;
  if (b.mb_vdeferint) b.mb_vdeferint[c.per] = arr->arr_tot_pmt;
  b.mb_vinterest[c.per] += arr->arr_tot_pmt;
  b.mb_vcashflow[c.per] += arr->arr_tot_pmt;
}

// The closed period moves onto its collateral period in the deal's shifted block (the calling
// worker's own block on a pool worker thread). Its arrears are paid first, although the
// unshifted close pays them only after its other steps: the move takes the period's flows out
// of the loan's block, so arrears paid after it would stay in that block and never reach the
// collateral, and a paid-off loan kept alive for its running arrears would never see them run
// off. The define-variables and the no-activity restore stay with the unshifted close: the
// calculator's code 27 puts the activity back after the period in either case.
int32_t shift_period(loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (s && s->cmpiserv_arrearagep) arrearage(c, s->cmpiserv_arrearagep);
  cm_shift_poolmb_cf(c.deal, c.pip, c.block, cm_thread_get_shifted_pool_mbp(c.deal), c.per, 0, 0,
                     nullptr, 0);
  return 0;
}

// A loan whose interest-reset day is not its pay day may hold a coupon, a rate fraction and a
// payment for the period's end; they take effect now and are spent. A held value at or below
// kPendingZero stands for a new value of 0 (0 itself means nothing is held).
void pending_values(loan_call &c) {
  const loanattr *la = c.pip->pi_loanattrp;
  wad *m = c.w->w_wadp;
  if (!la || !m || la->la_int_reset_day <= 0 || la->la_int_reset_day == c.payday) return;
  mb_work_fixed &f = c.w->fx;
  if (m->wad_pending_coupon > 0) {
    f.w_gross_rate = m->wad_pending_coupon > kPendingZero ? m->wad_pending_coupon : 0.0;
    m->wad_pending_coupon = 0;
  }
  if (m->wad_pending_rate_frac > 0) {
    f.w_gross_mrate = m->wad_pending_rate_frac > kPendingZero ? m->wad_pending_rate_frac : 0.0;
    m->wad_pending_rate_frac = 0;
  }
  if (m->wad_pending_payment > 0) {
    f.w_pmt = m->wad_pending_payment;
    m->wad_pending_payment = 0;
  }
}

// The tail that code 14 shares: arrearage, define-variable accumulation, no-activity restore.
int32_t period_end_tail(loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (s && s->cmpiserv_arrearagep) arrearage(c, s->cmpiserv_arrearagep);
  if (cm_has_collat_definevars(c.deal)) {
    cm_accum_collat_definevars_1per(c.deal, c.per, c.pip, c.block);
    int32_t &highest = cm_collat_run(c.deal).max_accum_per;
    if (c.per > highest) highest = c.per;
  }
  return cm_loan_cb_exit(c);
}

} // namespace

// The whole balance carries its defaulted part, which the redemption and PERFBAL_NOPIK take off
// again; the groups and the shift read both from the block.
void cm_loan_cb_post_pik(const loan_call &c, int32_t cell) {
  if (!cm_pool_pik(c.pip ? c.pip->pi_cmpiservp : nullptr)) return;
  const mb_work_fixed &f = c.w->fx;
  mb &b = *c.block;
  if (b.mb_vpikcurbal) b.mb_vpikcurbal[cell] = f.w_rate_frac_bal + f.w_rate_frac_def;
  if (b.mb_vpikdefbal) b.mb_vpikdefbal[cell] = f.w_rate_frac_def;
}

int32_t cm_loan_cb_period_end(loan_call &c, int32_t code) {
  if (code == USER_1PER_FCN_CURPER_ARREARAGE) return period_end_tail(c);
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  // A phase of a phase loan closes through its PHASEVAL variables; the rest of the period end
  // is the loan's unless the collateral variables run over the phases.
  if (c.deal->coll.has_phase_loans && s && s->serv_phase_loan &&
      cm_phase_values_curper_end(c.deal, c.pip, c.block))
    return 0;
  if (c.deal->pps.primary_prepay_script) cm_debug_prepayscript(c.deal, c.pip, c.block);
  // A side run (bond values, scheduled WALs, redemption values) leaves no trace of its periods:
  // no group items, no loan-model close, no shift, no define-variables. The calculator's code
  // 27 undoes a no-activity period all the same.
  if (cm_collat_run(c.deal).side_run) return 0;
  group *g = loan_group(c);
  if (g) post_draws(c, *g);
  cm_loan_cb_period_delinquency(c);
  // A paid-off loan whose arrears still run stays alive for them.
  if (s && s->cmpiserv_arrearagep && c.w->fx.w_balance == 0.0 &&
      s->cmpiserv_arrearagep->arr_cur_bal != 0)
    c.w->fx.w_balance = kArrearsBalance;
  if (g) post_group_items(c, *g);
  if (s && s->cmpiserv_pistlp) cm_stl_curper_end(c.deal, c.pip, c.block, c.w);
  if (s && s->cmpiserv_pirmlp) cm_rml_curper_end(c.deal, c.pip, c.block, c.w);
  if (s && s->cmpiserv_piwbp) cm_wb_curper_end(c.deal, c.pip, c.block, c.w);
  if (s && s->cmpiserv_expr_intrateswap) cm_loan_cb_intrateswap(c);
  interest_before_next_payment(c);
  if (s && s->cmpiserv_firstpay_mos > 0) cm_odd_1st_curper_end(c.deal, c.pip, c.block, c.w);
  if (c.pip->pi_category == CMO_POOL_CAT_SWAP || (s && s->serv_ref_pip == c.pip))
    cm_swap_asset_curper_end(c.deal, c.pip, c.block, c.w);
  cm_loan_cb_nonperf_end(c);
  if (c.pip->pi_category != CMO_POOL_CAT_SWAP) cm_loan_cb_period_reductions(c);
  cm_loan_cb_period_adjustments(c);
  pending_values(c);
  cm_loan_cb_post_pik(c, c.per);
  if (c.deal->run.pool_to_coll_shift) return shift_period(c);
  return period_end_tail(c);
}
