// The period end of a loan (code 13): the close of the loan's period after its cash flows are
// stored, as a fixed sequence of steps. The steps that post into groups or run a loan model are
// served only where the loan carries the feature; a feature that is not built stops the run
// with a message naming it, so that no period closes without it.
#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/run/collat_definevars.h"
#include "collateral/studentloans/period_end.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/scripts/prepay_debug.h"

namespace {

constexpr int32_t kSwapCategory = 8; // "SWAP" of pool_category_namelist

// The first feature of the loan's period close, before the pool-to-collateral shift, that is
// not built yet, or NULL.
const char *unbuilt_close(const loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (c.cfa && c.cfa->cfa_vdelinq_rates && c.cfa->cfa_n_delinq_rates > 0)
    return "Delinquent amounts of a loan period";
  if (s) {
    if (s->cmpiserv_pirmlp) return "Reverse-mortgage period end";
    if (s->cmpiserv_piwbp) return "Whole-business period end";
    if (s->cmpiserv_expr_intrateswap) return "INTRATESWAP interest";
    if (s->cmpiserv_firstpay_mos > 0) return "Odd first period of a loan";
    if (s->serv_ref_pip == c.pip) return "Swap-asset period end";
  }
  if (c.cfa && (c.cfa->cfa_cash_reduce_nfrac > 0 || c.cfa->cfa_int_reduce_nrate > 0))
    return "Cash and interest reductions of a loan period";
  if (c.pip && c.pip->pi_category == kSwapCategory) return "Swap-asset period end";
  if (c.deal->run.pool_to_coll_shift) return "Pool-to-collateral shift of a loan period";
  return nullptr;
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

// The tail that code 14 shares: arrearage, define-variable accumulation, no-activity restore.
int32_t period_end_tail(loan_call &c) {
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  if (s && s->cmpiserv_arrearagep) return cm_loan_cb_unbuilt(c.deal, "ARREARAGE cash flows");
  if (cm_has_collat_definevars(c.deal))
    return cm_loan_cb_unbuilt(c.deal, "Collateral define-variable accumulation");
  return cm_loan_cb_exit(c);
}

} // namespace

int32_t cm_loan_cb_period_end(loan_call &c, int32_t code) {
  if (code == USER_1PER_FCN_CURPER_ARREARAGE) return period_end_tail(c);
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  // A phase of a phase loan closes through its PHASEVAL variables first.
  if (s && s->serv_phase_loan) return cm_loan_cb_unbuilt(c.deal, "Phase values of a phase loan");
  if (c.deal->pps.primary_prepay_script) cm_debug_prepayscript(c.deal, c.pip, c.block);
  if (const char *what = unbuilt_close(c)) return cm_loan_cb_unbuilt(c.deal, what);
  if (s && s->cmpiserv_pistlp) cm_stl_curper_end(c.deal, c.pip, c.block, c.w);
  interest_before_next_payment(c);
  cm_loan_cb_nonperf_end(c);
  return period_end_tail(c);
}
