// Pool redemption at termination (see collateral/run/redemption.h).
#include "collateral/run/redemption.h"

#include <algorithm>
#include <cstring>

#include "api/ocmo_cfassum.h"
#include "collateral/run/redeem_accrued_interest.h"
#include "collateral/run/saved_child_sched.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/lexer/keywords.h"
#include "symbols/functions/stdvar_eval.h"

namespace {

// The pool category of pseudo pools.
constexpr int8_t kCategoryPseudo = 13;

// The servicing flag that keeps a re-securitised pool's unrealized writedowns out of what it
// sells for; the pays-in-kind flag (CMO_SERV_PAYS_IN_KIND) does the same for its PIK balance.
constexpr uint32_t kServWritedownTreatment = 0x200;

// The standardized type STL_SERVREJ_RATE: the share of guaranteed recoveries the guarantor
// rejects, in percent.
constexpr int32_t kStdServrejRate = 21;
// The forbearance-recovery mode that recovers forbearance with the defaulted balance (RPL).
constexpr uint8_t kForbRecoveryRpl = 1;
// Entry of mb_vaddl that holds the accumulated forbearance (COLLAT_FORB_ACCUM).
constexpr int32_t kAddlForbAccum = 8;

bool agency_is(const pool *pip, const char *name) {
  if (pip->pi_agency < 0) return false;
  for (int32_t i = 0; ocmoagency_name_mbs[i]; ++i)
    if (i == pip->pi_agency) return std::strcmp(ocmoagency_name_mbs[i], name) == 0;
  return false;
}

// A credit-default or total-return swap asset without a reference name amortises its notional.
bool is_unreferenced_swap(const pool *pip) {
  if (!agency_is(pip, "CDS") && !agency_is(pip, "TRS")) return false;
  const cmpiserv *serv = pip->pi_cmpiservp;
  return !serv || !serv->cmpiserv_ref_id || !*serv->cmpiserv_ref_id;
}

uint32_t serv_flags(const pool *pip) { return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_flags : 0; }

// A pseudo pool always carries both treatments.
bool has_treatment(const pool *pip, uint32_t flag) {
  return pip->pi_category == kCategoryPseudo || (serv_flags(pip) & flag) != 0;
}

// A pool values its PIK balance from its own terms unless it is backed by a child deal whose
// tranche keeps the PIK and writedown amounts. A child-backed pool of the top deal that runs
// from its saved child schedule counts as its own loan once the schedule holds periods.
bool values_own_terms(cmop deal, const pool *pip) {
  return !pip->pi_cmop || cm_runs_saved_child_sched(deal, pip);
}

// The lowest price of the defaulted part: a guaranteed student loan recovers its guaranteed
// percentage less the share the guarantor rejects. 0 without a guarantee.
double recovery_floor(cmop deal, pool *pip, int32_t p) {
  const cmpiserv *serv = pip->pi_cmpiservp;
  const pistl *stl = serv ? serv->cmpiserv_pistlp : nullptr;
  if (!stl || !stl->pistl_guar_given) return 0.0;
  const int32_t slot = deal->stdvar_slots ? deal->stdvar_slots[kStdServrejRate] : 0;
  const double reject = slot < 1 ? 0.0 : std::clamp(cm_eval_stdvar(deal, slot, p, pip) * 0.01, 0.0, 1.0);
  return stl->pistl_guar_prnpct * 0.01 * (1.0 - reject);
}

// The pool's whole balance as its engine work record carries it.
double work_balance(const mb_work *w) { return w->fx.w_balance + cm_work_nonpbal(w->fx); }

double cell(const double *v, int32_t i) { return v ? v[i] : 0.0; }

// The parts of the balance a redemption prices apart.
struct parts {
  double performing = 0.0; // sold at the price
  double defaulted = 0.0;  // recovered, at most at the price
  double proceeds = 0.0;   // the expected recovery of the defaulted part
};

// A whole-loan pool's performing balance and the expected recovery of its defaulted balance.
void split_whole_loan(const mb *block, const mb_work *w, int32_t i, parts &x) {
  if (block) {
    if (block->mb_vperforming_bal) x.performing = block->mb_vperforming_bal[i];
    x.proceeds = cell(block->mb_vdefbal_unrecov, i);
  } else if (w) {
    x.performing = w->fx.w_balance;
    x.proceeds = w->fx.w_pipe_recov;
  }
}

// The PIK balance is not sold: its performing part comes off the performing balance and the
// part defaults took comes off the defaulted balance. A child-backed pool sells without its
// whole PIK balance. The work record keeps the PIK balance as the calculator's capitalised
// rate-fraction balance (w_rate_frac_bal, performing) and its defaulted part (w_rate_frac_def).
void take_off_pik(const mb *block, const mb_work *w, int32_t p, int32_t i, bool own, parts &x) {
  if (own) {
    // The defaulted PIK part is read at cell p, whatever the kind of the termination.
    const double a = block ? cell(block->mb_vpikdefbal, p) : w ? w->fx.w_rate_frac_def : 0.0;
    const double b = block ? cell(block->mb_vpikcurbal, i) - a : w ? w->fx.w_rate_frac_bal : 0.0;
    x.performing -= b;
    x.defaulted -= a;
    return;
  }
  x.performing -= block ? cell(block->mb_vpikcurbal, i)
                  : w   ? w->fx.w_rate_frac_bal + w->fx.w_rate_frac_def
                        : 0.0;
}

// A re-securitised pool's unrealized writedowns are not sold.
void take_off_writedowns(const mb *block, const mb_work *w, int32_t i, parts &x) {
  if (block) x.performing -= cell(block->mb_vunrealized_writedownaccum, i);
  else if (w && w->w_wadp) x.performing -= w->w_wadp->wad_unrealized_writedown_accum;
}

// A whole-loan pool whose forbearance is recovered with the defaulted balance (the pool's
// forbearance terms, or the run's additional forbearance, arm it) also recovers its
// accumulated forbearance at the price.
double forbearance_recovery(cmop deal, const pool *pip, const mb *block, const mb_work *w,
                            int32_t i, double price) {
  if (!deal->items.cmo_whole_loan || price <= 0.0) return 0.0;
  const cfassum *cfa = cm_active_cfassump(deal);
  const bool by_run = cfa && cfa->cfa_v_cfadj[OCMOCFADJ_ADDL_FORB].cfadj_nfrac > 0;
  const cmpiserv *serv = pip->pi_cmpiservp;
  const bool by_pool = serv && serv->serv_forb_amount > 0.0 && serv->serv_forb_factor > 0.0;
  if (!(by_run || by_pool) || deal->coll.forb_recovery_rpl != kForbRecoveryRpl) return 0.0;
  if (block) return price * cell(block->mb_vaddl[kAddlForbAccum], i);
  return w ? price * (w->fx.w_cb_amt[1] + w->fx.w_cb_amt[2]) : 0.0;
}

double value_of(cmop deal, pool *pip, mb *block, const double *balance, int32_t p, double price,
                int32_t kind, cm_redeem_work *work) {
  const int32_t i = kind && p > 0 ? p - 1 : p;
  const mb_work *w = work->workp;
  if (!balance && !w) return 0.0;
  const double b = balance ? balance[i] : work_balance(w);
  const double floor = recovery_floor(deal, pip, p);
  price = std::max(price, floor);
  parts x;
  x.performing = b;
  if (deal->items.cmo_whole_loan) split_whole_loan(block, w, i, x);
  x.defaulted = b - x.performing;
  const bool pik = has_treatment(pip, CMO_SERV_PAYS_IN_KIND);
  const bool writedowns = has_treatment(pip, kServWritedownTreatment);
  const bool own = !(pik || writedowns) || values_own_terms(deal, pip);
  if (pik) take_off_pik(block, w, p, i, own, x);
  if (writedowns && !own) take_off_writedowns(block, w, i, x);
  if (work->io) x.defaulted = 0.0;
  x.performing = std::max(x.performing, 0.0);
  x.defaulted = std::max(x.defaulted, 0.0);
  const double recovery = std::max(
      x.defaulted * price + forbearance_recovery(deal, pip, block, w, i, price), 0.0);
  const double proceeds = std::max(std::min(x.proceeds, recovery), x.defaulted * floor);
  work->def_bal = x.defaulted;
  work->def_proceeds = proceeds;
  return x.performing * price + proceeds;
}

// The sale's principal, and for a whole-loan pool its loss and recovery: added to the period at
// its end, in place of the period's at its start.
void post(cmop deal, mb *block, int32_t p, int32_t kind, double value, const cm_redeem_work &w) {
  const bool whole_loan = deal->items.cmo_whole_loan != 0;
  if (kind == CMO_REDEEM_AT_END) {
    block->mb_vprincipal[p] += value;
    block->mb_vcashflow[p] += value;
    if (whole_loan && block->mb_vlossprincipal) block->mb_vlossprincipal[p] += w.def_bal;
    if (whole_loan && block->mb_vrecovprincipal) block->mb_vrecovprincipal[p] += w.def_proceeds;
    return;
  }
  const double raise = value - block->mb_vprincipal[p];
  block->mb_vprincipal[p] += raise;
  block->mb_vcashflow[p] += raise;
  block->mb_vschedprincipal[p] = 0.0;
  if (block->mb_vballoon) block->mb_vballoon[p] = 0.0;
  if (!whole_loan) return;
  if (block->mb_vlossprincipal) block->mb_vlossprincipal[p] = w.def_bal;
  if (block->mb_vrecovprincipal) block->mb_vrecovprincipal[p] = w.def_proceeds;
  if (block->mb_vrec_prevloss) block->mb_vrec_prevloss[p] = 0.0;
}

} // namespace

double cm_redeem_collat(cmop deal, pool *pip, mb *block, double *balance, int32_t p,
                        double price, int32_t kind, int32_t apply, cm_redeem_work *work) {
  if (!apply) {
    const double value = value_of(deal, pip, block, balance, p, price, kind, work);
    if (block) block->mb_redemption_value = value;
    return value;
  }
  if (!block) return 0.0;
  const double value = block->mb_redemption_value;
  if (!balance || p < 0 || p > block->hd.mb_vectsize) return value;
  if (is_unreferenced_swap(pip)) {
    block->mb_redemption_value = 0.0;
    cm_not_supported(deal, "Swap notional amortisation", "cm_update_cds_notional_amort");
    return value;
  }
  post(deal, block, p, kind, value, *work);
  balance[p] = 0.0;
  if (block->mb_vperforming_bal) block->mb_vperforming_bal[p] = 0.0;
  cm_post_redeem_accrued_interest(deal, pip, block, p, deal->clock.terminate_date, 1.0);
  cmo_collat_run &run = cm_collat_run(deal);
  if (run.first_redeem_per == 0) run.first_redeem_per = deal->clock.startper - 1 + p;
  return value;
}

double cm_post_redeem_accrued_interest(cmop deal, pool *pip, mb *block, int32_t p, int32_t date,
                                       double share) {
  if (!deal->items.cmo_whole_loan) return 0.0;
  if (!(serv_flags(pip) & CMO_SERV_REDEEM_ACCRUEDINT) && !deal->clock.ocmodti_redeem_with_accruedint)
    return 0.0;
  const double a = cm_compute_redeem_with_accruedint(deal, pip, p, date) * share;
  block->mb_vinterest[p] += a;
  block->mb_vcashflow[p] += a;
  if (block->mb_vaccrued_unpaid_int) block->mb_vaccrued_unpaid_int[p] = 0.0;
  return a;
}
