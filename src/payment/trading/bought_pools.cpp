// Pools the rules buy during a run (see bought_pools.h).
#include "payment/trading/bought_pools.h"

#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "payment/trading/trade_projection.h"
#include "payment/trading/trading_state.h"

void cm_set_pi_start_bal(cmop, pool *pip, double balance, int32_t convert) {
  pip->pi_curbal = pip->pi_origbal = balance;
  if (convert) pip->pi_factor = 1.0;
}

void cmo_trade_pip(cmop deal, pool *pip, int32_t dating, double) {
  cmo_collat_run &run = cm_collat_run(deal);
  pool *last = deal->run.pools;
  while (last && last->pi_next) last = last->pi_next;
  if (!last) {
    cm_not_supported(deal, "Buying collateral into a deal without pools", "cmo_trade_pip");
    return;
  }
  if (!run.traded_after) run.traded_after = last;
  pip->pi_next = nullptr;
  last->pi_next = pip;
  if (dating == CMO_TRADE_DATED_AT_ISSUE && deal->clock.latest_cdu_date != deal->clock.issue_cdu_date)
    cm_not_supported(deal, "Ageing a bought pool to the latest update", "cmo_trade_pip");
  const OCMO *h = deal->ocmop;
  if (h && (h->ocmo_get_collat_cf_mode & 2))
    cm_not_supported(deal, "Transactions of a bought pool", "cm_provide_transact_pool_cashflows");
  // The projection runs the pool from its own terms; its later periods are posted at the scale
  // that makes its balance at the purchase the balance bought.
  const double bought = pip->pi_curbal;
  const cmo_trade_projection proj = cm_trade_project(deal, pip);
  const double at = proj.balance(deal->clock.collatper);
  if (at <= 0.0) {
    cm_not_supported(deal, "Buying a loan that is paid down at its purchase", pip->pi_pnum);
    return;
  }
  cm_trading_set_pool_scale(deal, pip, bought / at);
  cm_trade_post_later_periods(deal, pip, proj, bought / at);
}
