// The per-period loan callback: it checks the step code, borrows the deal clock for the loan's
// period, works out the call context every step shares, and hands the step to its handler.
// Every code in the table has its handler.
#include "clock/borrowed_clock.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/lexer/keywords.h"

namespace {

// The final-period accrual days of a TERMLOAN whose maturity day is not its pay day: the
// conditions under which the prologue would count that period's days itself.
bool termloan_final_period(const loan_call &c) {
  const mb_work_fixed &f = c.w->fx;
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  return c.pip && c.pip->pi_category == CMO_POOL_CAT_TERMLOAN && c.per > 0 &&
         (c.per == f.w_balloon_per || c.per == f.w_remterm) && s && c.adays == 0 &&
         s->serv_maturity_date > 0 && s->serv_maturity_date % 100 != c.payday;
}

// The balloon or last period of such a TERMLOAN accrues up to its maturity day. At the period
// start the pay date is the period's own; other steps keep the work record's.
void final_period_adays(loan_call &c, int32_t code) {
  if (code == USER_1PER_FCN_CURPER_START) c.deal->curdate = cm_loan_cb_paydate(c.deal, c.per);
  c.adays = cm_loan_cb_accrual_days(c, 1, c.pip->pi_cmpiservp->serv_maturity_date % 100);
}

} // namespace

int32_t cm_loan_cb_unbuilt(cmop deal, const char *what) {
  return cm_not_supported(deal, what, "of the per-period loan callback");
}

bool cm_loan_cb_asset_level(cmop deal) { return deal->run.deal_category == CMO_CATEGORY_WL; }

double cm_loan_cb_attr_adays(cmop deal, const pool *pip, int32_t age, int32_t dealper) {
  const loanattr *la = pip ? pip->pi_loanattrp : nullptr;
  if (!la) return 0.0;
  int32_t index = 0;
  switch (static_cast<int32_t>(la->la_firstn_accrual_days)) {
  case 1: index = age; break;
  case 2: index = dealper; break;
  case 3:
    index = dealper - deal->clock.startper + 1;
    if (index < 1) return 1e-20; // marks the days as given, so the final period is not counted
    break;
  default: break;
  }
  return index >= 1 && index <= 13 ? la->la_first_accrual_days[index - 1] : 0.0;
}

int32_t cm_mb_user_1per_fcn(cmop deal, pool *pip, mb *block, int32_t code, double *io, int32_t) {
  // The code is checked before the clock is borrowed: the error leaves the deal as it was.
  if (code < USER_1PER_FCN_INIT || code > USER_1PER_FCN_CURPER_NEGAM_CAP) {
    cm_errdieno(deal, "CM_MB_USER_1PER_FCN: bad step", code);
    return 0;
  }
  // Every raiser passes the block it projects; one without its work record has no loan period.
  mb_work *w = block ? block->mb_workp : nullptr;
  if (!w) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, "CM_MB_USER_1PER_FCN: NULL mbp->mb_workp", "", "");
    return 0;
  }
  loan_call c{deal, pip, block, w, io, 0, 0, 0.0, 1, false, nullptr};
  c.per = w->fx.w_per;
  c.age = c.per + w->fx.w_age - w->fx.w_age_offset;
  // A formula that a handler evaluates sees the deal at the period that matches the loan period.
  cm_borrowed_clock clock(deal, c.per, w->fx.w_cur_date);
  c.adays = cm_loan_cb_attr_adays(deal, pip, c.age, deal->curper);
  c.cfa = cm_active_cfassump(deal);
  if (pip && pip->pi_loanattrp && pip->pi_loanattrp->la_payday >= 1)
    c.payday = pip->pi_loanattrp->la_payday;
  c.reset_due = w->fx.w_rate_reset_per == 1;
  if (termloan_final_period(c)) final_period_adays(c, code);

  switch (code) {
  case USER_1PER_FCN_INIT: return cm_loan_cb_init(c);
  case USER_1PER_FCN_CURPER_START: return cm_loan_cb_period_start(c);
  case USER_1PER_FCN_CURPER_COUPON_CALC: return cm_loan_cb_coupon_calc(c);
  case USER_1PER_FCN_CURPER_RATE_FRAC: return cm_loan_cb_rate_frac(c);
  case USER_1PER_FCN_CURPER_SERV_FRAC: return cm_loan_cb_serv_frac(c);
  case USER_1PER_FCN_CURPER_PIK_RATE_FRAC: return cm_loan_cb_pik_rate_frac(c);
  case USER_1PER_FCN_CURPER_DRAW_RATE: return cm_loan_cb_draw_rate(c);
  case USER_1PER_FCN_CURPER_BALLOONEXT_TEST: return cm_loan_cb_balloonext_test(c);
  case USER_1PER_FCN_CURPER_BALLOONEXT_AMORT: return cm_loan_cb_balloonext_amort(c);
  case USER_1PER_FCN_CURPER_PREPAYSCRIPT: return cm_loan_cb_prepayscript(c);
  case USER_1PER_FCN_CURPER_GOVERN_LOANCF: return cm_loan_cb_govern_loancf(c);
  case USER_1PER_FCN_CURPER_SUBSET_GROUP_DELINQ: return cm_loan_cb_subset_group_delinq(c);
  case USER_1PER_FCN_CURPER_PREPAY_LOCKOUT: return cm_loan_cb_prepay_lockout(c);
  case USER_1PER_FCN_CURPER_PREPAY_LIMIT: return cm_loan_cb_prepay_limit(c);
  case USER_1PER_FCN_CURPER_YM_PENALTY: return cm_loan_cb_ym_penalty(c);
  case USER_1PER_FCN_CURPER_RULE78_PENALTY: return cm_loan_cb_rule78_penalty(c);
  case USER_1PER_FCN_CURPER_DEFAULT_LOCKOUT: return cm_loan_cb_default_lockout(c);
  case USER_1PER_FCN_CURPER_CURPMT_CALC: return cm_loan_cb_curpmt(c);
  case USER_1PER_FCN_CURPER_AMORT_CALC: return cm_loan_cb_amort(c);
  case USER_1PER_FCN_CURPER_ADDL_PMT: return cm_loan_cb_addl_pmt(c);
  case USER_1PER_FCN_CURPER_MINPMT_PCT: return cm_loan_cb_minpmt_pct(c);
  case USER_1PER_FCN_CURPER_RML_AMORT: return cm_loan_cb_rml_amort(c);
  case USER_1PER_FCN_CURPER_EXIT: return cm_loan_cb_exit(c);
  case USER_1PER_FCN_CURPER_DEFAULT_EXEMPT: return cm_loan_cb_default_exempt(c);
  case USER_1PER_FCN_CURPER_NEGAM_CAP: return cm_loan_cb_negam_cap(c);
  case USER_1PER_FCN_CURPER_PRINC_ADJ: return cm_loan_cb_princ_adj(c);
  case USER_1PER_FCN_CURPER_CFADJ_REDUCE: return cm_loan_cb_cfadj_reduce(c);
  case USER_1PER_FCN_CURPER_CFADJ_SCALE: return cm_loan_cb_cfadj_scale(c);
  case USER_1PER_FCN_CURPER_FORB_RECOV: return cm_loan_cb_forb_recov(c);
  case USER_1PER_FCN_CURPER_END:
  case USER_1PER_FCN_CURPER_ARREARAGE: return cm_loan_cb_period_end(c, code);
  }
  return 0; // not reached: the code was checked against the table
}
