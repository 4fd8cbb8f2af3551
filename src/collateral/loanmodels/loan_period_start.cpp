// Period start of a loan (step code 1), first half: the period's pay date, the share of the
// accrual period before the loan's attribute day, the coupon snapshot that later limits
// restore, the coupon of the period after a frozen lead, the servicing fraction, the
// pre-modification coupon, draws and the terms of the stage in force. The second half
// (activity windows, cures, rate modifications) is loan_period_activity.cpp.
#include <atomic>
#include <cmath>

#include "collateral/calculator/balloon_losses.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/payments.h"
#include "collateral/calculator/pipeline_cleanup.h"
#include "collateral/loanmodels/gross_serv_fractions.h"
#include "collateral/loanmodels/loan_forecast_reader.h"
#include "collateral/loanmodels/loan_steps.h"
#include "collateral/loanmodels/loan_work_area.h"
#include "collateral/loanmodels/phase_loan_run.h"
#include "collateral/run/accrual_fractions.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/front/expr_eval.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

namespace {

constexpr double kUnsetRate = -1e20;
constexpr uint8_t kDefTypeByCode = '\\'; // default type read from the per-period code vector
constexpr int32_t kNoHistoryCode = ']';  // that vector's code of a period without history
constexpr double kZeroMultiplier = 1e-20;  // an index multiplier of 0 kept apart from "none"
constexpr double kArrearsBalance = 1e-10;   // keeps a loan with arrears from ending
constexpr uint8_t kSeverityFromBlock = 2;  // w_def_state: the severity follows the block's

double eval(loan_call &c, exprp e) { return cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, e, -1); }

double level_payment(mb_work *w) { return cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0.0, 0, 0.0); }

// PHASEVAL variables start each loan period from 0 when the deal gives initial values. A phase
// of a phase loan leaves them: the phases of one period run one after the other, and each keeps
// the values its period end gives.
void reset_phase_values(loan_call &c) {
  if (!c.deal->define.symvar_init_flag) return;
  if (c.pip->pi_cmpiservp && c.pip->pi_cmpiservp->serv_phase_loan) return;
  for (definevar *d = c.deal->definevars; d; d = d->next)
    if (d->kind == CMO_DEFVAR_PHASEVAL && d->symvar_slot > 0)
      cm_symvar_entry(c.deal, d->symvar_slot)->sv_value = 0.0;
}

// The share of the accrual period that lies before the loan's attribute day (its interest
// reset day), counted in actual days against the period's accrual days.
void attr_day_frac(loan_call &c) {
  wad &m = *c.w->w_wadp;
  m.wad_attr_day_frac = 0;
  const loanattr *la = c.pip->pi_loanattrp;
  if (!la || la->la_int_reset_day <= 0 || la->la_int_reset_day == c.payday) return;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  const int32_t lag = s ? s->cmpiserv_accrual_lag : 0;
  const int32_t end = cm_calc_mb_accrual_enddate(c.deal, c.deal->curdate, c.payday, lag);
  const int32_t start = addmo_yyyymmdd(end, -1);
  int32_t x = start / 100 * 100 + la->la_int_reset_day;
  if (x < start) x = addmo_yyyymmdd(x, 1);
  const double num = cmo_daycount_orig(DC_ACTUAL365, x, start);
  const int32_t den = cm_calc_mb_accrual_days_3(c.deal, c.deal->curdate,
                                                cm_loan_cb_daycount_code(c), nullptr, c.payday,
                                                lag, 1, 0, 0);
  // An accrual period without days has no share before the day.
  if (den > 0) m.wad_attr_day_frac = num / den;
}

void benefit_programs(loan_call &c) {
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (!s || !s->cmpiserv_bpp) return;
  int32_t recast = 0;
  if (!cm_update_bp_ratered(c.deal, c.pip, c.w, c.w->w_wadp, c.age, s->cmpiserv_bpp, &recast))
    return;
  cm_loan_cb_coupon_frac(c);
  if (recast) c.w->fx.w_pmt = level_payment(c.w);
}

// The first period after the frozen lead takes the pool's own coupon, with the period's
// limits and benefit-program reduction, and the servicing rate and payment that go with it.
void after_frozen_lead(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  if (f.w_frozen_per <= 0 || c.per != f.w_frozen_per + 1) return;
  wad &m = *c.w->w_wadp;
  f.w_gross_rate = c.pip->pi_wac + c.pip->pi_servfee;
  m.wad_ratemod_flags = 0;
  m.wad_ratemod_total = 0;
  cm_apply_coupon_limits(c.w);
  cm_take_bp_ratered(c.w);
  cm_loan_cb_coupon_frac(c);
  f.w_serv_rate = c.pip->pi_servfee;
  cm_loan_cb_serv_own_frac(c);
  f.w_pmt = level_payment(c.w);
}

// The coupon of the loan's copy before modification, the reference of the modifications'
// fractions. The loan symbols read it too.
void premod_coupon(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  f.w_opt_rate = kUnsetRate;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  pool *u = s ? s->serv_unmodified_pip : nullptr;
  if (u) {
    const cmpiserv *us = u->pi_cmpiservp;
    if (us && us->cmpiserv_expr_grossrate)
      f.w_opt_rate = cm_eval_pool_expr_collatper(c.deal, u, c.w, us->cmpiserv_expr_grossrate, -1);
    else if (u->pi_wac != kUnsetRate)
      f.w_opt_rate = u->pi_wac + (u->pi_servfee != kUnsetRate ? u->pi_servfee : 0.0);
  }
  f.w_premod_gross_rate = f.w_opt_rate;
}

void defaults_without_history(loan_call &c) {
  const mb_work_fixed &f = c.w->fx;
  const mb_head &h = c.block->hd;
  if (f.w_def_type != kDefTypeByCode || !h.mb_vdeftype) return;
  if (cm_loan_cb_period_value(h.mb_vdeftype, h.mb_def_vlen, h.mb_peroffset, c.per) ==
      kNoHistoryCode)
    cmbs_def_cleanup_for_no_hist(c.w, c.block, c.per);
}

void draws(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  if (!f.w_draw_mode) return;
  const loanattr *la = c.pip->pi_loanattrp;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (la && c.age > la->la_draw_term) {
    f.w_draw_period_open = 0;
  } else if (s && s->cmpiserv_expr_draw) {
    f.w_draw_factor = eval(c, s->cmpiserv_expr_draw);
    // A MAX_DRAW PCT formula (the second draw kind) gives a percent of the original balance.
    if (s->cmpiserv_flags & CMO_SERV_DRAW_PCT_ORIGBAL)
      f.w_draw_factor *= c.pip->pi_origbal / 100.0;
  }
}

// The loan has stages to look up: a stage list or an ARM record.
bool staged(const loan_call &c) {
  return c.pip->pi_armp || (c.pip->pi_internalp && c.pip->pi_internalp->pint_stages);
}

// The step of a step-up loan in its first stage whose reset falls in the period, or -1; with
// the step's servicing increment in `serv_step` (0 without one).
int32_t due_stepup(loan_call &c, const pi_arm *stage, double &serv_step) {
  serv_step = 0;
  const pi_arm *arm = c.pip->pi_armp;
  if (!c.reset_due || !arm || !arm->arm_stepup || stage != arm) return -1;
  const int32_t step = cm_mb_user_cur_stepup(c.deal, c.pip, c.w, c.age);
  if (step >= 0 && arm->arm_step_servs) serv_step = arm->arm_step_servs[step];
  return step;
}

// The terms the formulas of the stage in force give (the loan's own record in its first
// stage): the minimum payment in period 1, and the adjustable-rate terms when a reset is due.
void stage_terms(loan_call &c) {
  const pi_arm *stage =
      staged(c) ? cm_mb_user_nextstage_loan(c.deal, c.pip, c.block, c.w, c.age, 0) : nullptr;
  const cmpiserv *t =
      !stage || stage == c.pip->pi_armp ? c.pip->pi_cmpiservp : stage->piarm_cmpiservp;
  if (!t) return;
  mb_work_fixed &f = c.w->fx;
  if (c.per == 1 && t->cmpiserv_expr_minpmt_pct) {
    f.w_pmt_frac = eval(c, t->cmpiserv_expr_minpmt_pct) * 0.01;
    f.w_pmt = level_payment(c.w);
  }
  if (!c.reset_due) return;
  if (t->cmpiserv_expr_index_mult) {
    f.w_arm_index_mult = eval(c, t->cmpiserv_expr_index_mult);
    if (f.w_arm_index_mult == 0) f.w_arm_index_mult = kZeroMultiplier;
  }
  if (t->cmpiserv_expr_margin) f.w_arm_margin = eval(c, t->cmpiserv_expr_margin);
  if (t->cmpiserv_expr_resetper)
    f.w_rate_reset_int = static_cast<int16_t>(eval(c, t->cmpiserv_expr_resetper));
  if (t->cmpiserv_expr_caplife) f.w_arm_life_cap = eval(c, t->cmpiserv_expr_caplife);
  if (t->cmpiserv_expr_capresetper) f.w_arm_per_cap = eval(c, t->cmpiserv_expr_capresetper);
  if (t->cmpiserv_expr_flrresetper) f.w_arm_per_floor = eval(c, t->cmpiserv_expr_flrresetper);
  if (t->cmpiserv_expr_flrlife)
    f.w_arm_life_floor = std::fmax(eval(c, t->cmpiserv_expr_flrlife), 0.0);
}

// A period the host governs: its prepayment comes from the host at code 9, and the block's
// default settings, which the host may change between periods, are taken up again each period.
void host_governed_period(loan_call &c) {
  mb_work_fixed &f = c.w->fx;
  const mb_head &h = c.block->hd;
  f.w_prp_type = CMBS_PRP_HOST;
  if (cm_loan_cb_asset_level(c.deal)) {
    f.w_def_type = h.mb_def_type;
    f.w_def_rate = h.mb_vdefrate ? cm_loan_cb_period_value(h.mb_vdefrate, f.w_def_vlen,
                                                           h.mb_peroffset, c.per)
                                 : 0.0;
  }
  f.w_def_state = kSeverityFromBlock;
  const double *sev = c.block->mb_vseverity;
  f.w_severity = sev ? cm_loan_cb_period_value(sev, f.w_sev_vlen, h.mb_peroffset, c.per)
                     : h.mb_severity;
  if (f.w_def_unit <= 1) f.w_severity /= 100.0;
  if (f.w_balloon_per > 0 && f.w_balloon_flags) {
    // The period start wants neither the lag switch nor the balloon answer.
    int32_t lag_at_0 = 0, answer = 0;
    cmbs_balloonloss_special(c.w, c.block, &lag_at_0, &answer);
  }
}

// A phase loan's period is its phases' (collateral/loanmodels/phase_loan_run.h).
bool runs_phases(const loan_call &c) {
  const cmpiserv *s = c.pip->pi_cmpiservp;
  return c.deal->coll.has_phase_loans && s && s->cmpiserv_phasep;
}

// The loan's NOI forecast of the period, when the deal asks for NOI data or the host governs
// the loan: the value goes to w_noi; a loan without one keeps the value it has. Only a deal that
// asks for NOI data hears why a loan has none, as a graded check of grade 1. Returns what cannot
// be done yet, or NULL.
const char *noi_forecast(loan_call &c) {
  const bool asked = c.deal->coll.noi_flag != 0;
  if (!asked && !c.deal->run.govern_loancf_fcn) return nullptr;
  const cm_loan_forecast_fn reader = cm_loan_forecast_reader();
  if (!reader) return "NOI forecasts of a loan period";
  char message[CM_LOAN_FORECAST_MESSAGE_SIZE] = {};
  const char *text = nullptr;
  const int32_t r = reader(c.deal, c.pip, c.w, -1, "NOI", 1, &c.w->fx.w_noi, &text, message);
  if (r != 0 && asked) cm_graded_errdief(c.deal, 1, "%s", message);
  return nullptr;
}

std::atomic<cm_loan_forecast_fn> forecast_reader{nullptr};

} // namespace

void cm_set_loan_forecast_reader(cm_loan_forecast_fn fn) { forecast_reader = fn; }

cm_loan_forecast_fn cm_loan_forecast_reader() { return forecast_reader; }

int32_t cm_loan_cb_period_start(loan_call &c) {
  if (!c.pip) return cm_loan_cb_unbuilt(c.deal, "A loan period without its pool record");
  // The work area is made at the run's set-up; a period started without one makes it.
  wad &m = cm_loan_cb_work_area(c);
  mb_work_fixed &f = c.w->fx;
  if (c.deal->run.govern_loancf_fcn) host_governed_period(c);
  // The deal keeps no per-loan cash-flow vectors (their allocation is not supported yet), so
  // no accrual days are counted for them.
  c.deal->curdate = f.w_cur_date = cm_loan_cb_paydate(c.deal, c.per);
  f.w_accrued_int = 0;
  if (const char *what = noi_forecast(c)) return cm_loan_cb_unbuilt(c.deal, what);
  if (runs_phases(c)) return cm_mb_user_phase_loan_cf(c.deal, c.pip, c.block);
  reset_phase_values(c);
  attr_day_frac(c);
  m.wad_alt_rate1 = f.w_gross_rate;
  if (m.wad_ratemod_flags == 0) {
    m.wad_premod_gross = f.w_gross_rate;
    m.wad_premod_serv = f.w_serv_rate;
  }
  benefit_programs(c);
  after_frozen_lead(c);
  double serv_step = 0;
  const int32_t step =
      staged(c) ? due_stepup(c, cm_mb_user_nextstage_loan(c.deal, c.pip, c.block, c.w, c.age, 1),
                             serv_step)
                : -1;
  cm_calc_gross_serv_fracpers(c.deal, c.pip, c.block, c.deal->curdate, c.age, c.deal->curper,
                              serv_step, c.adays, 0);
  premod_coupon(c);
  defaults_without_history(c);
  draws(c);
  stage_terms(c);
  if (step >= 0) cm_mb_user_stepup_loan_setup(c.deal, c.pip, c.w, step);
  cm_loan_cb_balloonext_entry(c);
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (s && s->cmpiserv_arrearagep && s->cmpiserv_arrearagep->arr_curbal != 0 && f.w_balance == 0)
    f.w_balance = kArrearsBalance;
  cm_loan_cb_period_activity(c);
  return 0;
}
