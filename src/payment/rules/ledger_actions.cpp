// The ledger actions (see payment/rules/ledger_actions.h).
#include "payment/rules/ledger_actions.h"

#include <cmath>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "payment/forecasts/ledger_transfer.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/waterfall_report.h"

const char CMO_MSG_LEDGER_SPLIT_BALANCE[] =
    "Balance of ledger \"%s\" attached to class \"%s\" (%.2f) does not equal the sum of the "
    "sub-ledger balances (%.2f) at the time of ledger split/combine at line %d";

namespace {

constexpr int32_t kCheckGrade = CMO_ERRCHK_MODERATE;

const prap *first_arg(const prp *e) { return e->pr_nsegs > 0 && e->pr_segs ? e->pr_segs[0] : nullptr; }

double &var_value(cmop deal, int32_t var) { return cm_symvar_entry(deal, var)->sv_value; }

// The value of a variable the rule reads; 0 for a number the deal has no variable for.
double value_of(cmop deal, int32_t var) {
  const symvar *v = var >= 0 ? cm_symvar_entry(deal, var) : nullptr;
  return v ? v->sv_value : 0.0;
}

// The cash the class holds: its account, with the period's undistributed cash for the root.
double class_cash(cmop deal, const cmo_class *c) {
  double cash = c->class_account;
  const cmo_class *root = deal->items.cmo_root_classp;
  if (c == root) return cash + deal->items.rules.run.cmo_deal_cash;
  if (root && c->class_parent == root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST)
    cm_not_supported(deal, "The ledger check of a class under a root that distributes by group",
                     "cm_exec_action_rule");
  return cash;
}

// The operand entries of an ACTION entry (one per sub-ledger of the class ledger, which the
// waterfall report's set-up appends behind it, each holding the sub-ledger's sub-account as its
// variable): the sum of their variables' values, each value also added to the operand's ledger
// vector.
double post_operands(cmop deal, const prp *e) {
  double sum = 0.0;
  for (const prp *op = e->pr_next; op; op = op->pr_next) {
    const double value = value_of(deal, op->pr_var);
    sum += value;
    cm_add_wtr_amount(deal, op->pr_wtrap, value);
  }
  return sum;
}

// The class's cash must equal the sum of the operands' values.
void check_ledger_balance(cmop deal, const prp *e, double sum) {
  if (!cm_errchk_applies(deal, kCheckGrade)) return;
  const prap *arg = first_arg(e);
  const int32_t classno = arg ? arg->pra_code : 0;
  const cmo_class *c = cm_resolve_classno(deal, classno);
  if (!c) {
    cm_class_errdieno(deal, classno);
    return;
  }
  const wtrledger *ledger = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, classno);
  if (!ledger) return;
  const double balance = class_cash(deal, c);
  const double tolerance = deal->closing_sched_case == 12 ? 1000.0 : 0.01;
  if (std::fabs(balance - sum) > tolerance)
    cm_graded_errdief(deal, kCheckGrade, CMO_MSG_LEDGER_SPLIT_BALANCE, ledger->name.c_str(),
                      c->class_name.text, balance, sum, e->pr_lineno);
}

void combine(cmop deal, const prp *e) {
  if (deal->items.rules.wtr.ledgers.empty()) return;
  check_ledger_balance(deal, e, post_operands(deal, e));
}

// A split on the class ledger that carries the forecast mark runs the forecast's transfer.
void split(cmop deal, const prp *e) {
  const prap *arg = first_arg(e);
  if (deal->cmo_ledger_xfer && arg) {
    const wtrledger *ledger = cm_get_ledger_p(deal, CMO_LEDGER_CLASS, arg->pra_code);
    if (ledger && ledger->xfer_fcast_mark) cm_handle_ledger_xfer_fcast(deal, CM_LXF_TRANSFER);
  }
}

void transfer(cmop deal, const prp *e) {
  const prap *from = first_arg(e);
  const prap *to = from ? from->pra_next : nullptr;
  const prap *amount_arg = to ? to->pra_next : nullptr;
  const double amount = cm_arg_dblval(deal, amount_arg);
  if (!from || !to) return;
  const int32_t from_var = from->pra_code - PRA_CODE_SYMVAR_FIRST;
  const int32_t to_var = to->pra_code - PRA_CODE_SYMVAR_FIRST;
  var_value(deal, from_var) -= amount;
  var_value(deal, to_var) += amount;
  cm_add_wtr_amount(deal, e->pr_wtrap, amount);
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "     Ledger Transfer %.2f from %s to %s", amount,
                  cm_show_varname(deal, from_var), cm_show_varname(deal, to_var));
}

// A NOTIONAL ledger starts from the value of its variable: the entry's ledger vector takes it.
void initialize(cmop deal, const prp *e) {
  const prap *var = first_arg(e);
  if (!var) return;
  cm_add_wtr_amount(deal, e->pr_wtrap, value_of(deal, var->pra_code - PRA_CODE_SYMVAR_FIRST));
}

} // namespace

void cm_exec_action_rule(cmop deal, const prp *e) {
  switch (e->pr_subtype) {
  case CMO_ACTION_LEDGER_SPLIT:
    split(deal, e);
    [[fallthrough]];
  case CMO_ACTION_LEDGER_COMBINE: combine(deal, e); return;
  case CMO_ACTION_LEDGER_TRANSFER: transfer(deal, e); return;
  case CMO_ACTION_LEDGER_INITIALIZE: initialize(deal, e); return;
  default: return; // LEDGER_RESTART moves nothing
  }
}
