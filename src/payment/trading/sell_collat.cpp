// SELL_COLLAT and the sale of a trade list (see trading_actions.h).
#include "payment/trading/trading_actions.h"

#include <algorithm>

#include "collateral/groups/coll_queries.h"
#include "collateral/run/pmt_to_pmt_engine_scaling.h"
#include "collateral/run/transact_handover.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/features/derivative_assets.h"
#include "parser/front/expr_eval.h"
#include "payment/period/period_steps.h"
#include "payment/period/pmt_to_pmt_switch.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "payment/trading/buy_lists.h"
#include "payment/trading/pool_scaling.h"
#include "payment/trading/trade_projection.h"
#include "payment/trading/trading_state.h"

const char CMO_MSG_RBC_NULL_PIP[] =
    "%s: NULL as rbc_pip in RBC_INFO not allowed for the given rbc_pip_type";
const char CMO_MSG_RBC_SELF[] = "%s should use RBC_INFO structure created by ocmo_make_struct()";
const char CMO_MSG_RBC_NOT_COLLAT[] = "%s in RBC_INFO rbc_pip should use pip from ocmo_collat_list ";
const char CMO_MSG_RBC_SELL_TYPE[] =
    "%s: RBC_INFO with incorrect rbc_pip_type %d, only RBC_PIP_FROM_COLLAT supported";
const char CMO_MSG_SELL_PRINC_AMT_REREMIC[] =
    "%s in SELLTO_COLL_PRINC_AMT is not allowed for re-remic asset %s";

namespace {

constexpr const char *kSellPrefix = "OCMO_SELL_COLLAT";
constexpr double kDefaultPrice = 100.0;
constexpr double kDefaultPct = 100.0;

// Clears the SELL_COLLAT evaluation mark on every way out.
struct sell_expr_mark {
  cmop deal;
  explicit sell_expr_mark(cmop d) : deal(d) { deal->syms.sell_collat_eval = 1; }
  ~sell_expr_mark() { deal->syms.sell_collat_eval = 0; }
};

// The pools the target expression selects, as a list of RBC_PIP_FROM_COLLAT entries.
rbc_info *selected_pools(cmop deal, exprp target) {
  sell_expr_mark mark(deal);
  rbc_info *head = nullptr, **tail = &head;
  if (deal->closing_sched_flag) return head;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (cm_eval_pool_expr_collatper(deal, pip, nullptr, target, -1) == 0.0) continue;
    rbc_info *r = cm_trading_rbc_take(deal);
    r->rbc_pip = pip;
    r->rbc_pip_type = RBC_PIP_FROM_COLLAT;
    *tail = r;
    tail = &r->rbc_next;
  }
  return head;
}

// A child deal's pool has no projection of its own to date a SELLTO_COLL_PRINC_AMT sale by.
bool princ_amt_sellable(cmop deal, const pool *pip) {
  if (!pip->pi_cmop) return true;
  cm_errdief(deal, 0, CMO_MSG_SELL_PRINC_AMT_REREMIC, kSellPrefix, pip->pi_pnum);
  return false;
}

// The cash a SELLTO_COLL_PRINC_AMT sale of the pool pays (negative: received): the whole
// principal amount while the pool's cash flows still reach the current collateral period, none
// once it has matured.
double princ_amt_cash(cmop deal, pool *pip, double amount) {
  const int32_t p = deal->clock.collatper;
  if (cm_pmt_prepay_fcn(deal)) return cm_pmt2pmt_pool_standing(deal, pip, p).pays ? -amount : 0.0;
  const int32_t last = cm_trade_project(deal, pip).n;
  return p > last ? 0.0 : -amount;
}

// A credit-default derivative without a reference asset of its own (a CDS line without
// REF_PNUM stands as its own reference): selling it moves no cash.
bool unreferenced_derivative(const pool *pip) {
  if (pip->pi_agency != CMO_AGENCY_CDS && pip->pi_agency != CMO_AGENCY_TRS) return false;
  const cmpiserv *serv = pip->pi_cmpiservp;
  return !serv || !serv->serv_ref_pip || serv->serv_ref_pip == pip;
}

// One entry of a sale; returns the change it made. `a` is the price (modes 0 and 1) or the
// principal amount (mode 2).
cmo_collat_change sell_one(cmop deal, pool *pip, int32_t mode, double a, double b) {
  cmo_collat_change chg;
  chg.chg_keep_subsets = 1;
  // A derivative without a reference takes no cash, so the host is shown no proceeds for it.
  const bool takes_cash = !unreferenced_derivative(pip);
  const double cash = mode == 2 && takes_cash ? princ_amt_cash(deal, pip, a) : 0.0;
  // The scaler reports the sale to the host from these: the principal amount's cash, or the
  // price per unit of the balance sold.
  chg.chg_cash = cash;
  if (mode != 2 && takes_cash) chg.chg_price = a * 0.01;
  const double delta = cm_buy_sell_recollat_pip(deal, pip, CMO_TRADE_SELL, 0.0, b, a, chg);
  chg.chg_cash = mode == 2 ? cash : delta * a * 0.01;
  if (a == 0.0) chg.chg_int = 0.0;
  chg.chg_gain = delta - chg.chg_cash;
  if (!takes_cash) {
    chg.chg_cash = 0.0;
    // The sale still shows in the group's gain vector, if only nominally.
    if (chg.chg_gain == 0.0) chg.chg_gain = 1e-20;
  }
  chg.chg_bal = cm_trade_participation(pip, delta);
  chg.chg_dflt = cm_trade_participation(pip, chg.chg_dflt);
  cm_update_groups_after_recollat(deal, CMO_COLL_P_PRINC_TOT, pip->pi_groupno, pip, chg);
  return chg;
}

} // namespace

bool cmo_check_buy_sell_collat_rbc(cmop deal, const rbc_info *entry, const char *prefix) {
  const int32_t mode = entry->rbc_pip_type;
  if (!entry->rbc_pip && mode != RBC_RECOLLAT_GROUP && mode != RBC_HOLD) {
    cm_errdief(deal, 0, CMO_MSG_RBC_NULL_PIP, prefix);
    return false;
  }
  if (entry->rbc_self != entry) {
    cm_errdief(deal, 0, CMO_MSG_RBC_SELF, prefix);
    return false;
  }
  if (mode == RBC_PIP_FROM_COLLAT && cm_pool_list_position(deal, rbc_pool(entry)) == 0) {
    cm_errdief(deal, 0, CMO_MSG_RBC_NOT_COLLAT, prefix);
    return false;
  }
  return true;
}

namespace {

// Hands a record of the list back once it is sold or refused: the trades' own records (a pay
// rule's list) to the free list, the caller's (made by its record factory) to that factory.
void consume(cmop deal, rbc_info *r) {
  r->rbc_next = nullptr;
  if (cm_trading_rbc_owned(deal, r))
    cm_trading_rbc_give(deal, r);
  else
    cm_free_rbc_list(deal, r);
}

// The records not sold yet, consumed on every way out: an entry that fails stops the sale.
struct unsold_records {
  cmop deal;
  rbc_info *rest;
  ~unsold_records() {
    while (rest) consume(deal, take());
  }
  rbc_info *take() {
    rbc_info *r = rest;
    rest = r->rbc_next;
    return r;
  }
};

// The sale's cash reaches the deal's cash in a pay rule, and from the caller's period callback
// once the period's cash is collected (phases 4 and 1).
bool sale_moves_deal_cash(cmop deal, int32_t mode) {
  if (mode == 0) return true;
  const int32_t phase = cm_period_run(deal).info_1period_phase;
  return phase == OCMOINFO_1PER_WHEN_COLLECTED || phase == OCMOINFO_1PER_WHEN_END;
}

} // namespace

void cmo_sell_collat_rbc_list(cmop deal, rbc_info *list, int32_t mode, double price,
                              double percentage) {
  const double a = std::max(price, 0.0);
  unsold_records unsold{deal, list};
  while (unsold.rest) {
    rbc_info *entry = unsold.rest;
    if (!cmo_check_buy_sell_collat_rbc(deal, entry, kSellPrefix)) return;
    if (entry->rbc_pip_type != RBC_PIP_FROM_COLLAT) {
      cm_errdief(deal, 0, CMO_MSG_RBC_SELL_TYPE, kSellPrefix, entry->rbc_pip_type);
      return;
    }
    // A refused pool (under a trapped error) is not sold, nor is the rest of the list.
    if (mode == 2 && !princ_amt_sellable(deal, rbc_pool(entry))) return;
    const cmo_collat_change chg = sell_one(deal, rbc_pool(entry), mode, a, percentage);
    if (sale_moves_deal_cash(deal, mode))
      deal->items.rules.run.cmo_deal_cash += -chg.chg_cash + chg.chg_int;
    consume(deal, unsold.take());
  }
}

void sell_collat_pay(cmop deal, const prp *clause) {
  const prap *target = cm_clause_section(clause, 0);
  if (!target) return;
  rbc_info *list = selected_pools(deal, target->pra_expr);
  const prap *price_arg = target->pra_next;
  const prap *pct_arg = price_arg ? price_arg->pra_next : nullptr;
  const double price = price_arg ? cm_arg_dblval(deal, price_arg) : kDefaultPrice;
  const double pct = pct_arg ? cm_arg_dblval(deal, pct_arg) : kDefaultPct;
  if (!list) return;
  const bool traced = cm_dbg_window_open(deal) != 0;
  const double princ0 = traced ? cm_coll_princ(deal, 0, 0) : 0.0;
  const double int0 = traced ? cm_coll_int(deal, 0, 0) : 0.0;
  cmo_sell_collat_rbc_list(deal, list, 0, price, pct);
  if (!traced) return;
  const double princ = cm_coll_princ(deal, 0, 0) - princ0, inter = cm_coll_int(deal, 0, 0) - int0;
  cm_rule_trace(deal,
                "---- Received %.2f (%.2f princ, %.2f accr.int ) from SELL_COLLAT pct %.2f at price %.2f \n",
                princ + inter, princ, inter, pct, price);
}
