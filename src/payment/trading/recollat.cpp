// RECOLLAT: re-collateralising a group (see trading_actions.h).
#include "payment/trading/trading_actions.h"

#include <cmath>
#include <string>

#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/forex.h"
#include "payment/rules/calc_variables.h"
#include "payment/rules/clause_args.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/source_deduction.h"
#include "payment/trading/pool_scaling.h"
#include "payment/trading/trade_projection.h"

// Turns the cash of a RECOLLAT clause into a proportional change of the pools in one group.
// recollat_pay takes the cash from the rule run, converts it to the group's currency and passes it
// to cm_recollat_in_group, which totals the group, picks a base balance and derives one factor for
// its pools. Each pool is then scaled and its change posted to the groups before the next pool is
// touched. The totals are taken before the first scaling, because scaling changes the balances
// they are summed from.
const char CMO_MSG_RECOLLAT_SYNTAX[] = "Correct syntax: pay: RECOLLAT(groupno)";
const char CMO_MSG_RECOLLAT_REVOLVING_ZERO[] =
    "Deal %.200s has a revolving credit structure which is not compatible with scenarios that "
    "cause the collateral balance to reduce to zero (%s).  Please input less severe scenario "
    "parameters";
const char CMO_MSG_NEGATIVE_RECOLLAT_SHORT[] =
    "PAY: NEGATIVE RECOLLAT %s balance (%.2f) < required amt (%.2f)";

namespace {

constexpr double kZeroTotal = 0.0005;
constexpr int8_t kClosingCaseWideTolerance = 12;

// Rate from group a's currency to group b's at the current collateral period; group 0 stands for
// the side the deal's cash is kept in.
double fx(cmop deal, int32_t a, int32_t b) {
  return cm_group_currency_convert_frac_collatper(deal, a, b, deal->clock.collatper);
}

bool in_group(cmop deal, pool *pip, int32_t groupno) {
  return cm_pool_is_in_group_collatper(deal, pip, groupno, -1) != 0;
}

} // namespace

bool cm_trade_terminated(cmop deal) {
  // A terminate_per of 0 or less means no termination; with 60, period 60 itself already counts as
  // terminated.
  const int32_t term = deal->clock.terminate_per;
  return term > 0 && deal->curper >= term;
}

double cm_trade_rule_cash(cmop deal, const prp *clause) {
  cmo_rule_run &run = deal->items.rules.run;
  // A negative clause brings cash in, so its amount is used as it stands and no source is
  // deducted.
  if (clause->pr_kind == CMO_PRK_NEGATIVE) return run.cmo_from_amt;
  return deduct_from_source(deal, nullptr, run.cmo_from_amt, run.cmo_from_amt, CMO_DEDUCT_OTHER, 0);
}

namespace {

// The group's current balance, and for a paid-down group its previous and original ones: each
// pool's share in the group's currency and by its participation.
struct group_totals {
  double current = 0.0, previous = 0.0, original = 0.0;
  bool refused = false; // paid down with a child-deal pool (the error came back)
};

template <class F> double group_total(cmop deal, int32_t groupno, F &&amount) {
  double total = 0.0;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    if (!in_group(deal, pip, groupno)) continue;
    // The rate goes through the participation share: a balance of 1000 at 50 percent and a rate of
    // 1.2 adds 600.
    total += amount(pip) * cm_trade_participation(pip, fx(deal, pip->pi_groupno, groupno));
  }
  // Residues below 0.0005 become an exact 0, which the callers' comparisons with 0.0 rely on to
  // recognise a paid-down group.
  return total < kZeroTotal ? 0.0 : total;
}

// A pool whose cash flows come from a child deal's tranche, not from loans of its own, cannot
// be restarted.
bool group_has_child_deal_pool(cmop deal, int32_t groupno) {
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (pip->pi_cmop && in_group(deal, pip, groupno)) return true;
  return false;
}

// A negative re-collateralisation shrinks the whole balance, the defaults awaiting liquidation
// with it; a positive one grows the performing loans, on whose balance its factor is taken.
group_totals cm_group_trade_totals(cmop deal, int32_t groupno, int32_t negative) {
  group_totals t;
  t.current = group_total(deal, groupno, [&](pool *pip) {
    return negative ? cm_trade_pool_balance(deal, pip) : cm_trade_pool_performing(deal, pip);
  });
  // previous and original stay 0 here, as they matter only for a paid-down group.
  if (t.current != 0.0) return t;
  if (group_has_child_deal_pool(deal, groupno)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RECOLLAT_REVOLVING_ZERO, deal->deal_name.c_str(),
               cm_entity_name(deal, CMO_ENTITY_GROUP, groupno).c_str());
    t.refused = true;
    return t;
  }
  t.previous =
      group_total(deal, groupno, [&](pool *pip) { return cm_trade_pool_prev_balance(deal, pip); });
  t.original = group_total(deal, groupno, [](pool *pip) { return pip->pi_origbal; });
  return t;
}

// The base the group's factor applies to: its current balance, else (paid down) its previous,
// else its original one.
int32_t recollat_kind(const group_totals &t, double &base) {
  if (t.current != 0.0) {
    base = t.current;
    return FACTOR_CURBAL;
  }
  if (t.previous > 0.0) {
    base = t.previous;
    return FACTOR_PREVBAL;
  }
  base = t.original > 0.0 ? t.original : 0.0;
  return FACTOR_ORIGBAL;
}

} // namespace

double cm_recollat_in_group(cmop deal, int32_t mode, double amount, double required,
                            int32_t groupno, int32_t negative) {
  group *target = cm_resolve_groupno(deal, groupno);
  if (!target) return 0.0;
  const group_totals totals = cm_group_trade_totals(deal, groupno, negative);
  if (totals.refused) return 0.0;
  const double total = totals.current;
  if (negative) {
    const double tol = deal->closing_sched_case == kClosingCaseWideTolerance ? 1000.0 : 1.0;
    if (total + tol < required && (total < 0.9999 * required || total > 1.0001 * required))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_NEGATIVE_RECOLLAT_SHORT,
                        cm_entity_name(deal, CMO_ENTITY_GROUP, groupno).c_str(), total, required);
    // The sale is capped at what the group holds, whether or not the shortfall was reported. An
    // empty group thus ends with required at 0 and returns below.
    if (total < required) required = total;
    deal->items.rules.run.cmo_deal_cash += required * fx(deal, groupno, 0);
    required = -required;
  }
  if (required == 0.0) return 0.0;
  double base = 0.0;
  const int32_t kind = recollat_kind(totals, base);
  // A balance of 200 with 50 required gives 1.25, or 0.75 when negative. Without any base the
  // factor is 1, which leaves nothing to add.
  const double factor = base > 0.0 ? required / base + 1.0 : 1.0;
  // Normally 1. If a negative request of 100 was capped at 80, it is -100 / -80 = 1.25, so the
  // cash of the changes still adds up to the amount asked for.
  const double price = std::fabs(required) < 1e-9 ? 0.0 : (negative ? -1.0 : 1.0) * amount / required;
  int32_t seq = 0;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    // Counted before the group test, so it is the pool's position in the whole deal's list.
    ++seq;
    if (!in_group(deal, pip, groupno)) continue;
    cmo_collat_change chg;
    chg.chg_price = price;
    chg.chg_poolseq = seq;
    chg.chg_keep_subsets = 1;
    // The price must be set before this call, since the scaler reports the trade to the host from
    // it while chg_cash is still empty.
    double delta = cm_recollat_pip_by_fac(deal, pip, mode, factor, chg, kind);
    delta = cm_trade_participation(pip, delta);
    chg.chg_dflt = cm_trade_participation(pip, chg.chg_dflt);
    chg.chg_cash = delta * price;
    chg.chg_int = 0.0;
    chg.chg_bal = delta;
    cm_update_groups_after_recollat(deal, CMO_COLL_P_PRINC_TOT, pip->pi_groupno, pip, chg);
  }
  // Signed and in the group's currency: negative after a negative re-collateralisation.
  return required;
}

void recollat_pay(cmop deal, const prp *clause) {
  if (cm_trade_terminated(deal)) return;
  const prap *arg = cm_clause_section(clause, 0);
  if (!arg || arg->pra_amount > 0.0) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_RECOLLAT_SYNTAX, "", "");
    return;
  }
  const int32_t groupno = arg->pra_code;
  const bool negative = clause->pr_kind == CMO_PRK_NEGATIVE;
  const double cash = cm_trade_rule_cash(deal, clause);
  if (cash <= 0.0 || deal->closing_sched_flag) return;
  const double f = fx(deal, 0, groupno);
  const int32_t mode = negative ? CMO_TRADE_RECOLLAT_NEGATIVE : CMO_TRADE_RECOLLAT;
  // Dividing by f brings the result back to the currency of the rule's cash.
  const double paid = cm_recollat_in_group(deal, mode, cash * f, cash * f, groupno, negative) / f;
  if (clause->pr_var > 0) cm_store_pr_calcvars(deal, clause, paid, 1);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "---- Paid %.2f to RECOLLAT of %s\n", paid,
                  cm_entity_name(deal, CMO_ENTITY_GROUP, groupno).c_str());
}
