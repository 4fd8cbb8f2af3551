// Set-up of a loan for a run (step code 0): the loan work area, and the arming of the loan-level
// features of the run. The features whose per-run state the work record does not carry yet stop
// the run with a message naming the feature, rather than projecting the loan without them.
#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/studentloans/run_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"

namespace {

constexpr int32_t kSwapCategory = 8;           // "SWAP" of pool_category_namelist
constexpr uint32_t kServSwapAsset = 0x100;     // a validated swap asset or a swap's anchor
constexpr uint32_t kServPaymonthTest = 0x4000; // test the payment months
constexpr int32_t kCfadjBasisScale = 5;        // an adjustment scaled by the period's loss share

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
    if (s->cmpiserv_flags & CMO_SERV_HAS_FORMULA) return "Loan formulas";
    if (s->cmpiserv_master_serv > 0) return "Coupon tracking of a MASTER_SERV fee";
    if (s->cmpiserv_arrearagep) return "ARREARAGE cash flows";
    if (s->serv_forb_amount > 0 && s->serv_forb_factor > 0) return "Forbearance amounts";
    if (s->serv_unmodified_pip) return "Rate-modification tracking";
    if (s->cmpiserv_non_performing) return "NON_PERFORMING treatment";
    if (s->cmpiserv_phasep) return "PHASE loans";
    if (s->cmpiserv_pirmlp) return "REVERSE_MORTGAGE loans";
    if (s->cmpiserv_piwbp) return "Whole-business loans";
    if (s->cmpiserv_pikp) return "PIK rates";
    if (s->cmpiserv_flags & kServPaymonthTest) return "Payment-month tests";
    if ((s->cmpiserv_flags & kServSwapAsset) || s->serv_ref_pip == pip) return "Swap assets";
  }
  if (pip && pip->pi_category == kSwapCategory) return "Swap assets";
  if (adjustments_armed(c.cfa)) return "Cash-flow adjustments (cfa_v_cfadj)";
  if (c.cfa && c.cfa->cfa_ratemod.cfaratemod_nrate > 0) return "Scenario rate modification";
  if (la && la->la_draw_term > 0 && (la->la_max_draw > 0 || (s && s->cmpiserv_expr_draw)))
    return "Draws (DRAW_TERM)";
  if (c.w->fx.w_balloon_per > 0 && c.deal->run.balloonext.balloonext_nmonths > 0)
    return "Balloon extensions";
  return nullptr;
}

} // namespace

wad *cm_alloc_wadp(cmop deal) { return cmo_alloc_record<wad>(deal); }

// The work area is made on the first run of a work record and kept for its later runs.
int32_t cm_loan_cb_init(loan_call &c) {
  if (!c.w->w_wadp) c.w->w_wadp = cm_alloc_wadp(c.deal);
  if (const char *what = unbuilt_feature(c)) return cm_loan_cb_unbuilt(c.deal, what);
  if (c.pip && c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_pistlp)
    cm_stl_init_wp(c.deal, c.pip, c.block, c.w);
  return 0;
}
