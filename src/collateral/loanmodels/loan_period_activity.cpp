// Period start of a loan (step code 1), second half: whether the loan is inactive in the period
// (before its first payment, while non-performing, bond collateral, revenue assets), the cures
// the assumptions bring to non-performing loans, the period's special-servicing collection
// fraction, the scenario's rate modifications applied to the coupon, and the interest that a
// less-than-monthly payer accrues by day count up to its payment month.
#include <algorithm>
#include <cmath>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/payments.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/loanmodels/loan_work_area.h"
#include "collateral/run/accrual_fractions.h"
#include "collateral/loanmodels/reverse_mortgage_start.h"
#include "collateral/studentloans/period_start.h"
#include "collateral/loanmodels/swap_period.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "parser/features/loan_conventions.h"
#include "symbols/collateral/no_activity.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

namespace {

// Non-performing modes of a loan (w_non_performing).
enum : uint8_t {
  kPerforming = 0,
  kNonPerforming = 1,   // inactive until a cure
  kCuredWithHaircut = 3,
  kCuredByAssumption = 4,
};
constexpr int32_t kDeferBit = 0x40; // of the period's non-performing flag
constexpr double kCureStep = 0.1;

double level_payment(mb_work *w) { return cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0.0, 0, 0.0); }

// The months before the first payment: the loan is inactive up to the period before it, its
// modes kept from period 1 and put back in the first paying period. Returns "inactive".
bool before_first_payment(loan_call &c) {
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (!s) return false;
  const mb_work_fixed &f = c.w->fx;
  const int32_t n = std::max(s->cmpiserv_firstpay_mos, s->cmpiserv_nextpay_mos);
  if (n <= 0) return false;
  const int32_t m = f.w_nonmonthly ? n - f.w_months_per_pay : n - 1;
  if (m <= 0 || c.per > m + 1) return false;
  if (c.per == 1) cm_save_mbworkp_mode(c.deal, c.block);
  if (c.per == m + 1) {
    cm_restore_mbworkp_mode(c.deal, c.block);
    return false;
  }
  return true;
}

// A cure with haircut h keeps 1 - h of the loan's balance, formula scale and remaining rate.
void haircut(loan_call &c, double h) {
  if (h <= 0) return;
  mb_work_fixed &f = c.w->fx;
  const double k = std::max(1.0 - h, 0.0);
  f.w_balance *= k;
  f.w_pmt_scale *= k;
  f.w_nonperf_rate *= k;
  f.w_pmt = level_payment(c.w);
  f.w_cure_count += kCureStep;
}

// The period's non-performing flag: 1 cures with haircut, 2 cures, 3 makes the loan
// non-performing. Returns "inactive".
bool non_performing(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_nonperf_defer = 0;
  int32_t cure = 0;
  if (c.cfa && c.cfa->cfa_non_performing_n_flags != 0) {
    const int32_t flag = cm_loan_cb_assum_value(c, c.cfa->cfa_non_performing_vflags,
                                                c.cfa->cfa_non_performing_n_flags);
    f.w_nonperf_defer = static_cast<uint8_t>(flag & kDeferBit);
    cure = flag & 3;
  }
  uint8_t &mode = f.w_non_performing;
  if (cure == 1 && mode == kNonPerforming) {
    mode = kCuredWithHaircut;
    haircut(c, c.cfa->cfa_cure_non_performing_haircut_frac);
  } else if (cure == 2 && mode == kNonPerforming) {
    mode = kCuredByAssumption;
  } else if (cure == 3 && mode != kNonPerforming) {
    mode = kNonPerforming;
    f.w_nonperf_rate = 0;
  } else {
    cure = 0;
  }
  if (mode == kNonPerforming) {
    if (c.per == 1 || cure == 3) cm_save_mbworkp_mode(c.deal, c.block);
    return true;
  }
  if ((cure == 1 || cure == 2) && c.per > 1) cm_restore_mbworkp_mode(c.deal, c.block);
  return false;
}

// The scenario's rate modifications of the period: the nodes are set up afresh, last period's
// reduction is given back and the limits apply again; a changed reduction brings the rate
// fractions and a recast of the payment.
void rate_modifications(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  wad &m = *c.w->w_wadp;
  const cfassum *cfa = c.cfa;
  const bool none = !cfa || cfa->cfa_ratemod.cfaratemod_nrate < 1 ||
                    c.pip->pi_category == CMO_POOL_CAT_SWAP ||
                    (c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_pistlp);
  if (none) {
    cm_setup_wad_ratemod(c.deal, c.pip, &m, nullptr, c.per, nullptr);
    return;
  }
  wad_ratemod *last = cm_setup_wad_ratemod(c.deal, c.pip, &m, nullptr, c.per, &cfa->cfa_ratemod);
  for (cfaratemod_rec **rm = cfa->cfa_v_addl_ratemodp; rm && *rm; ++rm)
    last = cm_setup_wad_ratemod(c.deal, c.pip, &m, last, c.per, *rm);
  const double c0 = f.w_gross_rate, old = m.wad_ratemod_total;
  f.w_gross_rate += m.wad_ratemod_total;
  m.wad_ratemod_flags = 0;
  m.wad_ratemod_total = 0;
  cm_apply_coupon_limits(c.w);
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (c.per == 1 && (m.wad_ratemod_flags & CM_LIMIT_FIRST_RESTORE) && s) {
    if (s->cmpiserv_arm_premod_wac > 0) m.wad_premod_gross = s->cmpiserv_arm_premod_wac;
    if (s->cmpiserv_arm_premod_servfee > 0) m.wad_premod_serv = s->cmpiserv_arm_premod_servfee;
  }
  if (std::fabs(m.wad_ratemod_total - old) <= 1e-8) return;
  cm_loan_cb_coupon_frac(c);
  cm_recast_for_ratemod(c.deal, c.w, c0);
}

// Interest accrued by day count over the months up to a payment month of a fixed-rate,
// level-paying loan that pays less often than monthly.
void accrued_interest(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  daycount *dc = cm_pi_daycountp(c.deal, c.pip, c.w);
  businessday *bday = cm_pi_businessdayp(c.deal, c.pip, c.w, 0);
  const bool conventions = (dc && dc->method > 0) || (bday && bday->convention > 0);
  if (!f.w_nonmonthly || !f.w_pay_month || !conventions || f.w_amort_type != 1 ||
      f.w_coupon_type != 1 || (f.w_frozen_per >= 1 && f.w_frozen_per >= c.per))
    return;
  const int32_t days = cm_loan_cb_accrual_days(c, f.w_months_per_pay);
  const cmpiserv *s = c.pip->pi_cmpiservp;
  int32_t end = cm_calc_mb_accrual_enddate(c.deal, c.deal->curdate, c.payday,
                                           s ? s->cmpiserv_accrual_lag : 0);
  if (bday && bday->convention > 0) end = cmo_adjust_bday(c.deal, end, bday, nullptr, nullptr, nullptr);
  f.w_accrued_int = f.w_balance * f.w_gross_rate * 0.01 * days /
                    cmo_daycount_denom(c.deal, dc, nullptr, c.age, end, days);
}

} // namespace

void cm_loan_cb_period_activity(loan_call &c) {
  bool inactive = before_first_payment(c);
  if (c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->cmpiserv_pistlp)
    cm_stl_curper_start(c.deal, c.pip, c.block, c.w);
  if (cm_rml_of(c.pip)) cm_rml_curper_start(c.deal, c.pip, c.block, c.w);
  if (c.pip->pi_category == CMO_POOL_CAT_SWAP) cm_swap_asset_curper_start(c.deal, c.pip, c.w);
  if (non_performing(c)) inactive = true;
  if (inactive || c.pip->pi_bondp || c.pip->pi_category == CMO_POOL_CAT_REVENUE) {
    cmo_set_mbworkp_noactivity_mode(c.deal, c.w, inactive ? 0 : 1);
    // The one-period step restores the counts on its way out (code 27).
    if (c.io)
      cmo_reset_assum_no_activity(c.deal, nullptr, CMO_NOACT_SAVE_AND_ZERO, cm_loan_cb_noact(c),
                                  nullptr);
  }
  wad &m = *c.w->w_wadp;
  m.wad_spserv_collect_frac = 0;
  if (c.cfa && c.cfa->cfa_spserv_collect_nfrac > 0)
    m.wad_spserv_collect_frac =
        cm_loan_cb_assum_value(c, c.cfa->cfa_spserv_collect_vfrac, c.cfa->cfa_spserv_collect_nfrac);
  rate_modifications(c);
  accrued_interest(c);
}
