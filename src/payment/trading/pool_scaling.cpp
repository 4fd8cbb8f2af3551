// Scaling collateral by a factor (see pool_scaling.h).
#include "payment/trading/pool_scaling.h"

#include <algorithm>

#include "collateral/groups/pool_terms.h"
#include "collateral/loanmodels/swap_share.h"
#include "collateral/run/pmt_to_pmt_engine_scaling.h"
#include "collateral/run/pmt_to_pmt_pool_engine.h"
#include "collateral/run/transact_handover.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "payment/trading/trade_projection.h"
#include "payment/trading/trading_state.h"

const char CMO_MSG_RECOLLAT_UNKNOWN_FACTOR[] =
    "Internal error RECOLLAT_PIP_BY_FAC:  unknown FACTOR_xxx";
const char CMO_MSG_RECOLLAT_REREMIC_FACTOR[] =
    "RECOLLAT_PIP_BY_FAC:  Only FACTOR_CURBAL acceptable for ReREMICS";
const char CMO_MSG_BUY_PAID_DOWN[] =
    "BUY_COLLAT(\"%s\"): loan \"%s\" already paid down;\nFull prepay scenario is incompatible "
    "with BUY_COLLAT rules";
const char CMO_MSG_BUY_SELL_ZERO_ORIG[] = "BUY_SELL_RECOLLAT_PIP: original balance of pool is zero.";

namespace {

constexpr double kWholePct = 99.999999;
// A pipeline below this is empty (rounding of the balance less the performing balance).
constexpr double kEmptyPipeline = 0.0005;

} // namespace

bool cm_trade_child_or_pseudo(const pool *pip) {
  return pip->pi_cmop != nullptr || pip->pi_cmop_override || cm_is_pseudo_pool(pip);
}

double cm_trade_participation(const pool *pip, double amount) {
  return pip->pi_pct < kWholePct ? amount * pip->pi_pct * 0.01 : amount;
}

double cm_trade_pool_balance(cmop deal, pool *pip) {
  if (cm_trade_child_or_pseudo(pip)) return pip->pi_curbal;
  if (cm_pmt_prepay_fcn(deal)) return cm_pmt2pmt_pool_standing(deal, pip, deal->clock.collatper).balance;
  return cm_trade_project(deal, pip).balance(deal->clock.collatper);
}

double cm_trade_pool_performing(cmop deal, pool *pip) {
  if (cm_trade_child_or_pseudo(pip)) return pip->pi_curbal;
  if (cm_pmt_prepay_fcn(deal))
    return cm_pmt2pmt_pool_standing(deal, pip, deal->clock.collatper).performing;
  return cm_trade_project(deal, pip).performing(deal->clock.collatper);
}

double cm_trade_pool_prev_balance(cmop deal, pool *pip) {
  if (cm_trade_child_or_pseudo(pip)) return 0.0;
  const int32_t prev = deal->clock.collatper - 1;
  if (prev < 0) return 0.0;
  // The engine's block keeps each period as it ran, at the trades' factor of then.
  if (cm_pmt_prepay_fcn(deal)) return cm_pmt2pmt_pool_standing(deal, pip, prev).balance;
  cmo_trade_projection proj = cm_trade_project(deal, pip);
  proj.scale = cm_trading_pool_scale_at(deal, pip, prev);
  return proj.balance(prev);
}

namespace {

// The pool's trade as the host's pool cash-flow hook sees it: a transaction of the cash the deal
// takes from the pool (the cash of the change record when set, else its price per unit of the
// balance change `delta`: a purchase negative, a sale positive), with a sale's interest of the
// change record (chg_int, which no trade of an ordinary pool sets: see
// cm_negative_recollat_fac_default), and the pool's periods from the trade on at `scale` (the
// factor now on `proj`). A sale of the whole pool closes it: the host is not shown balances it
// no longer has.
transact_pool_cf transaction_of(int32_t mode, double factor, const cmo_collat_change &chg,
                                double delta) {
  transact_pool_cf trx;
  const bool sale = mode == CMO_TRADE_SELL;
  trx.tpc_closed = sale && factor <= 0.0;
  trx.tpc_principal = chg.chg_cash != 0.0 ? -chg.chg_cash : -chg.chg_price * delta;
  if (sale) trx.tpc_interest = chg.chg_int;
  return trx;
}

void hand_over(cmop deal, pool *pip, int32_t mode, double factor, const cmo_collat_change &chg,
               const cmo_trade_projection &proj, double scale, double delta) {
  cm_trade_hand_over(deal, pip, proj, scale, transaction_of(mode, factor, chg, delta));
}

// A run paid period by period restarts the pool's engine: made again from its terms, it stands
// aged at the current collateral period and is scaled to `restarted`; the run takes it from
// the next period on. Returns the balance change.
double restart_engine(cmop deal, pool *pip, int32_t mode, double factor, double restarted,
                      const cmo_collat_change &chg) {
  const int32_t p = deal->clock.collatper;
  const double before = cm_pmt2pmt_pool_standing(deal, pip, p).balance;
  if (!cm_pmt2pmt_restart_engine(deal, pip, cm_pool_list_position(deal, pip), p)) return 0.0;
  const double at = cm_pmt2pmt_pool_standing(deal, pip, p).balance;
  if (at <= 0.0) {
    cm_not_supported(deal, "Restarting a pool that pays down at its restart", pip->pi_pnum);
    return 0.0;
  }
  // An engine the scaling cannot reach takes nothing (the seam is raised): it ends where it
  // stands, as a pool not restarted.
  const double k = cm_pmt2pmt_engine_scalable(deal, pip) ? restarted / at : 0.0;
  cm_pmt2pmt_scale_engine(deal, pip, k);
  if (k == 0.0) return 0.0;
  cm_trading_set_restart(deal, pip);
  cm_trading_set_pool_scale(deal, pip, k);
  // The pool's group runs on into the next period for it, though it had paid down.
  if (group *own = cm_resolve_groupno(deal, pip->pi_groupno))
    own->gp_last_cf_per = std::max(own->gp_last_cf_per, p + 1);
  pip->pi_curbal = restarted;
  const double delta = restarted - before;
  cm_provide_transact_pool_cashflows(deal, pip, 0, transaction_of(mode, factor, chg, delta));
  return delta;
}

// Kinds 0 and 1: the pool restarts at the current collateral period with `restarted` (the
// factor's share of its original or previous balance) as its balance; its projection from the
// restart is posted at the scale that gives it that balance. Returns the balance change.
double restart_pool(cmop deal, pool *pip, int32_t mode, double factor, double restarted,
                    const cmo_collat_change &chg) {
  if (restarted <= 0.0) return 0.0;
  if (cm_pmt_prepay_fcn(deal)) return restart_engine(deal, pip, mode, factor, restarted, chg);
  // Refused before the old projection is taken back, so a refusal an error trap takes leaves the
  // pool's later periods posted as they were.
  if (!cm_trade_definevars_supported(deal, pip, true)) return 0.0;
  const int32_t p = deal->clock.collatper;
  const cmo_trade_projection old = cm_trade_project(deal, pip);
  if (!old.block) return 0.0;
  const double before = old.balance(p);
  // What the pool still had to run goes, as its restart replaces it.
  cm_trade_post_later_periods(deal, pip, old, -1.0);
  cm_trading_set_restart(deal, pip);
  cm_trading_set_pool_scale(deal, pip, 1.0);
  const cmo_trade_projection proj = cm_trade_project(deal, pip);
  const double at = proj.balance(p);
  if (at <= 0.0) {
    if (proj.block)
      cm_not_supported(deal, "Restarting a pool that pays down at its restart", pip->pi_pnum);
    return 0.0;
  }
  cm_trading_set_pool_scale(deal, pip, restarted / at);
  cm_trade_post_later_periods(deal, pip, proj, restarted / at);
  pip->pi_curbal = restarted;
  const double delta = restarted - before;
  hand_over(deal, pip, mode, factor, chg, proj, restarted / at, delta);
  return delta;
}

// A run paid period by period: the pool's engine is scaled where it stands, and its later
// periods come from it as the run reaches them, which is when the host's pool cash-flow hook
// takes them; the hook is told of the trade's transaction now.
double scale_engine(cmop deal, pool *pip, int32_t mode, double factor, cmo_collat_change &chg) {
  const cmo_pmt2pmt_standing at = cm_pmt2pmt_pool_standing(deal, pip, deal->clock.collatper);
  const double pipeline = at.balance - at.performing;
  const bool shrinks = mode == CMO_TRADE_RECOLLAT_NEGATIVE || mode == CMO_TRADE_SELL;
  if (shrinks) cm_negative_recollat_fac_default(factor, pipeline, chg);
  if (!cm_pmt2pmt_engine_scalable(deal, pip)) return 0.0;
  // A purchase or a re-collateralisation grows the performing loans; the defaults awaiting
  // liquidation stay as they are, with their recoveries.
  const bool performing_only = !shrinks && pipeline > kEmptyPipeline;
  const double base = performing_only ? at.performing : at.balance;
  if (performing_only)
    cm_pmt2pmt_scale_performing(deal, pip, factor);
  else
    cm_pmt2pmt_scale_engine(deal, pip, factor);
  // The engine's share of the pool's own projection: the factor on what it carries, which a
  // purchase into a pipeline puts on its performing part only.
  cm_trading_set_pool_scale(deal, pip, cm_trading_pool_scale(deal, pip) * factor);
  const double delta = base * (factor - 1.0);
  // The engine's pool stands at its whole balance after each period, which the next period
  // opens at.
  pip->pi_curbal = at.balance + delta;
  cm_provide_transact_pool_cashflows(deal, pip, 0, transaction_of(mode, factor, chg, delta));
  return delta;
}

} // namespace

double cm_recollat_pip_by_fac(cmop deal, pool *pip, int32_t mode, double factor,
                              cmo_collat_change &chg, int32_t kind) {
  chg.chg_int = chg.chg_dflt = 0.0;
  if (cm_trade_child_or_pseudo(pip)) {
    if (kind != FACTOR_CURBAL) {
      cm_errdie(deal, 0, nullptr, CMO_MSG_RECOLLAT_REREMIC_FACTOR, "", "");
      return 0.0;
    }
    cm_not_supported(deal, "Scaling of a child-deal or pseudo pool", "cm_scale_pseudopool_recv_group_vects");
    return 0.0;
  }
  if (kind >= FACTOR_ORIGBAL && kind <= FACTOR_CURBAL) cm_scale_pool_unit_scale(pip, factor);
  if (kind == FACTOR_ORIGBAL)
    return restart_pool(deal, pip, mode, factor, pip->pi_origbal * (factor - 1.0), chg);
  if (kind == FACTOR_PREVBAL)
    return restart_pool(deal, pip, mode, factor,
                        cm_trade_pool_prev_balance(deal, pip) * (factor - 1.0), chg);
  if (kind != FACTOR_CURBAL) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_RECOLLAT_UNKNOWN_FACTOR, "", "");
    return 0.0;
  }
  if (cm_pmt_prepay_fcn(deal)) return scale_engine(deal, pip, mode, factor, chg);
  const cmo_trade_projection proj = cm_trade_project(deal, pip);
  const int32_t p = deal->clock.collatper;
  const double total = proj.balance(p), performing = proj.performing(p);
  const double pipeline = total - performing;
  if (mode == CMO_TRADE_RECOLLAT_NEGATIVE || mode == CMO_TRADE_SELL) {
    cm_negative_recollat_fac_default(factor, pipeline, chg);
  } else if (pipeline > kEmptyPipeline) {
    // Only the performing balance grows here, while the projection's later periods carry the
    // pipeline's recoveries too.
    cm_not_supported(deal, "Buying into a pool with defaults awaiting liquidation", pip->pi_pnum);
    return 0.0;
  }
  cm_trade_post_later_periods(deal, pip, proj, factor - 1.0);
  cm_trading_set_pool_scale(deal, pip, proj.scale * factor);
  pip->pi_curbal = performing * factor;
  const double delta = total * (factor - 1.0);
  hand_over(deal, pip, mode, factor, chg, proj, proj.scale * factor, delta);
  return delta;
}

// A sale hands on, besides the defaulted balance, the interest accrued on it only when the
// loan's work record accrues interest on defaults; our loan work record keeps no such interest,
// so chg_int stays as the scaler cleared it (0).
void cm_negative_recollat_fac_default(double factor, double pipeline, cmo_collat_change &chg) {
  chg.chg_dflt = pipeline * (factor - 1.0);
}

double cm_buy_sell_recollat_pip(cmop deal, pool *pip, int32_t mode, double amount,
                                double percentage, double price, cmo_collat_change &chg) {
  if (mode != CMO_TRADE_BUY) {
    const double factor = std::max(0.0, 1.0 - percentage * 0.01);
    return cm_recollat_pip_by_fac(deal, pip, mode, factor, chg, FACTOR_CURBAL);
  }
  const double par = price != 0.0 ? amount / (price * 0.01) : 0.0;
  // The purchase adds to the performing loans: the factor is taken on their balance.
  const double bal = cm_trade_pool_performing(deal, pip);
  if (bal > 0.0) return cm_recollat_pip_by_fac(deal, pip, mode, par / bal + 1.0, chg, FACTOR_CURBAL);
  if (cm_trade_child_or_pseudo(pip)) {
    cm_errdief(deal, 0, CMO_MSG_BUY_PAID_DOWN, pip->pi_pnum, pip->pi_pnum);
    return 0.0;
  }
  // A paid-down pool restarts from its previous balance, else from its original one.
  const double prev = cm_trade_pool_prev_balance(deal, pip);
  if (prev > 0.0) return cm_recollat_pip_by_fac(deal, pip, mode, par / prev + 1.0, chg, FACTOR_PREVBAL);
  if (pip->pi_origbal > 0.0)
    return cm_recollat_pip_by_fac(deal, pip, mode, par / pip->pi_origbal + 1.0, chg, FACTOR_ORIGBAL);
  cm_errdie(deal, 0, nullptr, CMO_MSG_BUY_SELL_ZERO_ORIG, "", "");
  return 0.0;
}
