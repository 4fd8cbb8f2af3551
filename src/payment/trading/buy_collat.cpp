// BUY_COLLAT: buying more of a loan of the collateral (see trading_actions.h).
#include "payment/trading/trading_actions.h"

#include <string>

#include "collateral/groups/coll_queries.h"
#include "collateral/run/transact_handover.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_frame.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/errors/user_callback.h"
#include "deal/threads/thread_access.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/validation/buy_collat_loan.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "api/ocmo_trading.h"
#include "payment/trading/bought_pools.h"
#include "payment/trading/buy_lists.h"
#include "payment/trading/internal_pool_text.h"
#include "payment/trading/pool_scaling.h"
#include "payment/trading/trading_state.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_BUY_SYNTAX[] =
    "Correct syntax: pay: BUY_COLLAT(\"LOAN_ID\"[, ( formula for price100) ]) ";
const char CMO_MSG_BUY_PRICE_ZERO[] = "BUY_COLLAT(\"%s\") with price=0 is not supported";
const char CMO_MSG_REPLACE_NULL[] = "ocmo_replace_buy_collat_fcn returning NULL: %s";
const char CMO_MSG_REPLACE_SAME_POOL[] =
    "ocmo_replace_buy_collat_fcn in RBC_PIP_SAME mode must return rbc_pip in RBC_INFO same as input "
    "reinv_collat_pip ";
const char CMO_MSG_HOLD_BEYOND_CASH[] =
    "OCMO_REPLACE_BUY_COLLAT_FCN with RBC_HOLD:  amount to hold (%f) > amount available (%f) ";
const char CMO_MSG_BUY_SYNTHETIC_PRICE[] =
    " BUY_COLLAT(\"%s\" SYNTHETIC_TBA ) - incorrect price=%f , SYNTHETIC_TBA requires price = 100";

namespace {

constexpr double kDefaultPrice = 100.0;
constexpr uint32_t kServFlag128 = 128;

bool has_replacement(cmop deal) {
  return deal->ocmop && deal->ocmop->ocmo_replace_buy_collat_fcn;
}

// The bought pool joins the collateral and the groups take its par and the cash paid.
void join(cmop deal, pool *pip, int32_t dating, double cash, double par) {
  cmo_trade_pip(deal, pip, dating, cash);
  cmo_collat_change chg;
  chg.chg_cash = cash;
  chg.chg_bal = cm_trade_participation(pip, par);
  cm_update_groups_after_recollat(deal, CMO_COLL_P_PRINC_TOT, pip->pi_groupno, pip, chg);
}

// The purchase in progress and the deal's collateral-line context words, put back on every way
// out of a purchase.
struct purchase_scope {
  cmop deal;
  uint32_t saved_words[3];
  purchase_scope(cmop d, pool *tmpl, bool tba) : deal(d) {
    cmo_collat_fields &c = deal->coll;
    cm_trade_piserv(deal, tmpl)->cmpiserv_flags &= ~kServFlag128;
    for (int i = 0; i < 3; ++i) saved_words[i] = c.piserv_default_words[i];
    for (int i = 0; i < 3; ++i) c.piserv_default_words[i] = tmpl->pi_cmpiservp->cmpiserv_deal_words[i];
    if (tba) cm_trading_state(deal).cmo_buy_per = static_cast<int16_t>(deal->clock.collatper);
  }
  ~purchase_scope() {
    for (int i = 0; i < 3; ++i) deal->coll.piserv_default_words[i] = saved_words[i];
    cm_trading_state(deal).cmo_buy_per = 0;
  }
};

// A new pool made from the reinvestment loan's collateral-line text (inside a purchase scope), balance `par`: a TBA loan's
// text rewritten to start now, with the template's identifier and the purchase month as its
// identifier; any other loan's text as it stands. NULL when the parse failed and the error came
// back.
// The template has its servicing record (made when missing) when the purchase starts.
pool *from_template(cmop deal, pool *tmpl, double par, bool tba) {
  const std::string *text = cm_trade_template_text(deal, tmpl);
  if (!text) {
    cm_not_supported(deal, "Template text of reinvestment loan", tmpl->pi_pnum);
    return nullptr;
  }
  pool *pip = cm_new_pip(deal);
  if (!pip) return nullptr;
  // A caller with a replacement callback may not buy the template itself: its parse errors
  // wait in cmo_deferred_msg for an RBC_PIP_SAME entry.
  const bool defer = tba && has_replacement(deal);
  cmo_run_fields &run = deal->run;
  if (defer) {
    run.cmo_defer_errors = 1;
    run.cmo_deferred_msg.clear();
  }
  cm_with_error_frame(
      deal, [&] { cm_pars_internal_string_to_pip(deal, &pip, text->c_str(), 1); },
      [&] {
        run.cmo_defer_errors = 0;
        run.cmo_deferred_msg.clear();
        cm_trading_free_pip(deal, pip);
      });
  run.cmo_defer_errors = 0;
  cm_set_pi_start_bal(deal, pip, par, tba);
  if (tba) {
    cm_trade_name_for_month(deal, pip, tmpl->pi_pnum);
    cm_pars_make_loanattrp(deal, pip);
  }
  return pip;
}

// The caller's replacement of a TBA purchase: the callback is shown the new pool and the cash
// and returns what to buy instead, which the trade list buys. The new pool is freed unless the
// list bought it. Returns the cash the list held, in the deal's currency.
double replace_purchase(cmop deal, pool *bought, double cash, double fx) {
  OCMO *h = deal->ocmop;
  const auto fcn = reinterpret_cast<ocmo_replace_buy_collat_fcn_t>(h->ocmo_replace_buy_collat_fcn);
  rbc_info *list = nullptr;
  int used = 0;
  double held = 0.0;
  cm_with_error_frame(
      deal,
      [&] {
        cm_thread_get_cmoerrp(deal)->msgbuf[0] = '\0';
        cm_call_user_callback(deal, [&] {
          // Marked as inside the caller's replacement callback, so that the requests it may
          // make see where they are called from; put back on every way out.
          const cm_restore_on_exit<uint8_t> inside(cm_period_run(deal).replace_buy_collat_running,
                                                   1);
          list = fcn(h, bought, deal->curdate, cash, 0);
        });
        if (!list) {
          // The reason the callback left is in the message buffer the error is written to.
          const std::string reason = cm_thread_get_cmoerrp(deal)->msgbuf;
          cm_errdief(deal, 0, CMO_MSG_REPLACE_NULL, reason.c_str());
          return;
        }
        if (list->rbc_pip_type == RBC_PIP_SAME && list->rbc_pip != bought) {
          cm_free_rbc_list(deal, list);
          cm_errdie(deal, 0, nullptr, CMO_MSG_REPLACE_SAME_POOL, "", "");
          return;
        }
        used = cmo_buy_collat_rbc_list(deal, list, CMO_BUY_LIST_CALLBACK, bought,
                                       bought->pi_groupno, cash, 0.0, &held);
      },
      [&] {
        deal->run.cmo_deferred_msg.clear();
        if (cm_pool_list_position(deal, bought) == 0) cm_trading_free_pip(deal, bought);
      });
  deal->run.cmo_deferred_msg.clear();
  if (!used) cm_trading_free_pip(deal, bought);
  return cm_trading_state(deal).cmo_hold_flag ? held / fx : 0.0;
}

} // namespace

void buy_collat_pay(cmop deal, const prp *clause) {
  const prap *loan = cm_clause_section(clause, 0);
  if (!loan || loan->pra_amount > 0.0) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_BUY_SYNTAX, "", "");
    return;
  }
  const int32_t end = loan->pra_date ? loan->pra_date : deal->clock.reinv_end_date;
  if (deal->curdate > end) return;
  if (cm_trade_terminated(deal)) return;
  const double cash = cm_trade_rule_cash(deal, clause);
  if (cash <= 0.0) return;
  const double price = loan->pra_next ? cm_arg_dblval(deal, loan->pra_next) : kDefaultPrice;
  const char *id = cm_prap_name(loan);
  pool *pip = nullptr;
  const bool reinvestment = find_buy_collat_loan(deal, loan, &pip) == 1;
  if (!pip) return;
  const double f = cm_group_currency_convert_frac_collatper(deal, 0, pip->pi_groupno,
                                                            deal->clock.collatper);
  double cash_fx = cash * f;
  if (price == 0.0) {
    cm_errdief(deal, 0, CMO_MSG_BUY_PRICE_ZERO, id);
    return;
  }
  const double par = cash_fx / (price * 0.01);
  const bool synthetic = loan->pra_code == CMO_BUY_SYNTHETIC_TBA;
  if (synthetic && price != kDefaultPrice)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_BUY_SYNTHETIC_PRICE, id, price);
  double held = 0.0;
  if (!reinvestment) {
    cm_buy_more_of_pool(deal, pip, cash_fx, price, cash_fx, 0.0);
  } else {
    const bool tba = loan->pra_code != CMO_BUY_PLAIN;
    purchase_scope scope(deal, pip, tba);
    pool *bought = from_template(deal, pip, par, tba);
    if (!bought) return;
    if (synthetic) cash_fx = 0.0;
    if (tba && has_replacement(deal)) {
      held = replace_purchase(deal, bought, cash_fx, f);
      cm_trading_state(deal).cmo_held_cash += held;
    } else {
      join(deal, bought, tba ? CMO_TRADE_DATED_NOW : CMO_TRADE_DATED_AT_ISSUE, cash_fx, par);
    }
  }
  if (cm_trading_state(deal).cmo_hold_flag && cash < held) {
    if (held > cash + 0.01) {
      cm_errdief(deal, 0, CMO_MSG_HOLD_BEYOND_CASH, held, cash);
      return;
    }
  }
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "---- Paid %.2f to BUY_COLLAT (LOAN_ID: %s) at price %f \n", cash, id, price);
  if (clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, cash, 1);
}
