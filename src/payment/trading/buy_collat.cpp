// BUY_COLLAT: buying more of a loan of the collateral (see trading_actions.h).
#include "payment/trading/trading_actions.h"

#include <cstring>

#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/forex.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "payment/trading/pool_scaling.h"

const char CMO_MSG_BUY_SYNTAX[] =
    "Correct syntax: pay: BUY_COLLAT(\"LOAN_ID\"[, ( formula for price100) ]) ";
const char CMO_MSG_BUY_PRICE_ZERO[] = "BUY_COLLAT(\"%s\") with price=0 is not supported";

namespace {

constexpr double kDefaultPrice = 100.0;
constexpr int32_t kPlain = 0;

pool *collateral_loan(cmop deal, const char *id) {
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (std::strcmp(pip->pi_pnum, id) == 0) return pip;
  return nullptr;
}

} // namespace

void buy_collat_pay(cmop deal, const prp *clause) {
  const prap *loan = cm_clause_section(clause, 0);
  if (!loan || loan->pra_amount > 0.0) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_BUY_SYNTAX, "", "");
    return;
  }
  const int32_t end = loan->pra_date ? loan->pra_date : deal->clock.reinv_end_date;
  if (end && deal->curdate > end) return;
  if (cm_trade_terminated(deal)) return;
  const double cash = cm_trade_rule_cash(deal, clause);
  if (cash <= 0.0) return;
  const double price = loan->pra_next ? cm_arg_dblval(deal, loan->pra_next) : kDefaultPrice;
  const char *id = cm_prap_name(loan);
  pool *pip = collateral_loan(deal, id);
  if (!pip || loan->pra_code != kPlain) {
    cm_not_supported(deal, "Buying reinvestment collateral", "cmo_trade_pip");
    return;
  }
  const double f = cm_group_currency_convert_frac_collatper(deal, 0, pip->pi_groupno,
                                                            deal->clock.collatper);
  const double cash_fx = cash * f;
  if (price == 0.0) {
    cm_errdief(deal, 0, CMO_MSG_BUY_PRICE_ZERO, id);
    return;
  }
  cmo_collat_change chg;
  chg.chg_cash = cash_fx;
  const double delta = cm_buy_sell_recollat_pip(deal, pip, CMO_TRADE_BUY, cash_fx, 0.0, price, chg);
  chg.chg_bal = cm_trade_participation(pip, delta);
  chg.chg_dflt = cm_trade_participation(pip, chg.chg_dflt);
  chg.chg_cash = cash_fx;
  chg.chg_int = 0.0;
  cm_update_groups_after_recollat(deal, CMO_COLL_P_PRINC_TOT, pip->pi_groupno, pip, chg);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "---- Paid %.2f to BUY_COLLAT (LOAN_ID: %s) at price %f \n", cash, id, price);
  if (clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, cash, 1);
}
