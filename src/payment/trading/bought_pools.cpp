// Pools the rules buy during a run (see bought_pools.h).
#include "payment/trading/bought_pools.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "collateral/conversion/arm_conversion.h"
#include "collateral/run/pmt_to_pmt_engine_scaling.h"
#include "collateral/run/pmt_to_pmt_pool_engine.h"
#include "collateral/run/transact_handover.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/amort_info.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/snapshots.h"
#include "parser/collateral/cur_age_at_pars.h"
#include "parser/features/loan_dates.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "payment/trading/pool_scaling.h"
#include "payment/trading/trade_projection.h"
#include "payment/trading/trading_state.h"
#include "util/calendar.h"

namespace {

constexpr double kDeferintUnset = -1.0; // CURAMT ROLL_FROM_ISSUE

} // namespace

void cm_conv_pip_amort_frac_sched(cmop, pool *pip, double factor, int32_t first) {
  cmpiserv *s = pip->pi_cmpiservp;
  if (!s || !s->serv_amort_sched) return;
  for (int32_t i = first; i <= s->serv_amort_sched_len; ++i) s->serv_amort_sched[i] *= factor;
}

void cm_scale_pip_amort_io_amt(cmop, pool *pip, double factor) {
  cmpiserv *s = pip->pi_cmpiservp;
  if (s && s->cmpiserv_amortp) s->cmpiserv_amortp->io_amount *= factor;
}

void cm_recalc_aminf_io_amt(cmop, pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  amort_info *a = s ? s->cmpiserv_amortp : nullptr;
  // IO_PCT keeps its portion as a share of the original balance; an IO_AMT amount stays.
  if (a && a->io_formula_text && a->io_pct > 0.0)
    a->io_amount = a->io_pct * 0.01 * pip->pi_origbal;
}

void cm_set_pi_start_bal(cmop deal, pool *pip, double balance, int32_t convert) {
  const double before = pip->pi_origbal * pip->pi_factor;
  const double ratio = before > 0.0 ? balance / before : 0.0;
  pip->pi_curbal = pip->pi_origbal = balance;
  cm_recalc_aminf_io_amt(deal, pip);
  if (convert) {
    pip->pi_factor = 1.0;
    cm_conv_pip_amort_frac_sched(deal, pip, pip->pi_curbal, 1);
  }
  cmpiserv *s = pip->pi_cmpiservp;
  cmpiserv_deferint *di = s ? s->cmpiserv_deferintp : nullptr;
  if (di && di->di_curamt != kDeferintUnset) di->di_curamt *= ratio;
}

void cm_trade_name_for_month(cmop deal, pool *pip, const char *base) {
  char id[sizeof pip->pi_pnum];
  std::snprintf(id, sizeof id, "%.*s[%04d]", static_cast<int>(sizeof id) - 7, base,
                conv_yyyymmdd_to_yymm(deal->curdate));
  std::memcpy(pip->pi_pnum, id, sizeof id);
}

void cm_trade_age_to_latest_update(cmop deal, pool *pip) {
  const int32_t m = modiff_yyyymmdd(deal->clock.latest_cdu_date, deal->clock.issue_cdu_date);
  if (m == 0) return;
  pip->pi_wala += m;
  pip->pi_bv_wala += m;
  pip->pi_remterm -= m;
  pip->pi_bv_remterm -= m;
  if (!pip->pi_armp) return;
  // The reset counters of the step in force at the pool's age as parsed count from the issue.
  pi_arm *arm = pip->pi_armp->piarm_next
                    ? cm_get_current_armp(deal, pip->pi_armp, cm_cur_age_at_pars(deal, pip), 0)
                    : pip->pi_armp;
  arm->piarm_ntill_intreset = roll_down_ntill(deal, arm->piarm_ntill_intreset, arm->piarm_intreset_freq);
  arm->piarm_ntill_pmtreset = roll_down_ntill(deal, arm->piarm_ntill_pmtreset, arm->piarm_pmtreset_freq);
}

namespace {

// A run paid period by period: the bought pool's engine starts now and its loan runs silently
// through the current collateral period, from its own terms as a whole run's projection of it
// does; the engine is then scaled so that its balance at the purchase is the balance bought.
// The run takes the pool from the next collateral period on.
void join_pmt_run(cmop deal, pool *pip, double bought, double cash) {
  const int32_t p = deal->clock.collatper;
  if (!cm_pmt2pmt_start_engine(deal, pip, cm_pool_list_position(deal, pip), p)) return;
  const cmo_pmt2pmt_standing at = cm_pmt2pmt_pool_standing(deal, pip, p);
  if (!at.running || at.balance <= 0.0) {
    cm_errdief(deal, 0, CMO_MSG_BUY_PAID_DOWN, pip->pi_pnum, pip->pi_pnum);
    return;
  }
  // An engine the scaling cannot reach buys nothing (the seam is raised): it stops where it
  // stands, as a pool not bought.
  const double k = cm_pmt2pmt_engine_scalable(deal, pip) ? bought / at.balance : 0.0;
  cm_pmt2pmt_scale_engine(deal, pip, k);
  if (k == 0.0) return;
  cm_trading_set_pool_scale(deal, pip, k);
  // The pool's group runs on into the next period for it, even when it had paid down.
  if (group *own = cm_resolve_groupno(deal, pip->pi_groupno))
    own->gp_last_cf_per = std::max(own->gp_last_cf_per, p + 1);
  // The host's pool cash-flow hook is told of the purchase; the pool's periods reach it as the
  // run pays them.
  transact_pool_cf purchase;
  purchase.tpc_principal = -cash;
  cm_provide_transact_pool_cashflows(deal, pip, 0, purchase);
}

} // namespace

void cmo_trade_pip(cmop deal, pool *pip, int32_t dating, double cash) {
  cmo_collat_run &run = cm_collat_run(deal);
  pool *last = deal->run.pools;
  while (last && last->pi_next) last = last->pi_next;
  if (!last) {
    cm_not_supported(deal, "Buying collateral into a deal without pools", "cmo_trade_pip");
    return;
  }
  if (!run.traded_after) run.traded_after = last;
  cmcpy_note_growth(deal);
  pip->pi_next = nullptr;
  last->pi_next = pip;
  ++run.pools_bought;
  if (dating == CMO_TRADE_DATED_AT_ISSUE) cm_trade_age_to_latest_update(deal, pip);
  const double bought = pip->pi_curbal;
  if (cm_pmt_prepay_fcn(deal)) {
    join_pmt_run(deal, pip, bought, cash);
    return;
  }
  // The projection runs the pool from its own terms; its later periods are posted at the scale
  // that makes its balance at the purchase the balance bought.
  const cmo_trade_projection proj = cm_trade_project(deal, pip);
  // A projection refused under an error trap has been reported already.
  if (!proj.block) return;
  const double at = proj.balance(deal->clock.collatper);
  // The loan's own terms ran it off before the purchase (it matured, or the scenario prepaid
  // it in full): no balance is left to take the price, and the groups would hold a balance
  // that no pool pays.
  if (at <= 0.0) {
    cm_errdief(deal, 0, CMO_MSG_BUY_PAID_DOWN, pip->pi_pnum, pip->pi_pnum);
    return;
  }
  cm_trading_set_pool_scale(deal, pip, bought / at);
  cm_trade_post_bought_pool(deal, pip, proj, bought / at, cash);
}
