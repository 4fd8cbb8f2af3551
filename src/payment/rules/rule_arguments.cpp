// Run-time values of payment-rule arguments, subaccounts and claim buckets (see
// payment/rules/rule_arguments.h).
#include "payment/rules/rule_arguments.h"

#include <algorithm>

#include "deal/errors/errdie.h"
#include "deal/items/credits.h"
#include "deal/items/symvar_table.h"
#include "parser/front/expr_eval.h"
#include "symbols/functions/symvar_values.h"

// Turns a rule argument into a number, holds a payment to what its subaccounts have left, and
// books amounts against claim buckets. limit_to_subacct reads the subaccounts that the rule's FROM
// part left in the run's source state, so the sources must be set before it is called. The claim
// functions work as a pair: cm_get_cbtp_prapval caps an amount and changes nothing, and
// cm_set_cbtp_prapval books the amount it is given without capping it.
const char CMO_MSG_ARG_MISSING[] = "Floating-point pay rule argument is missing";
const char CMO_MSG_BAD_SUBACCT[] = "Bad SUBACCT bv pay";

namespace {

// The built-in variables are added first so that the count includes them.
int32_t n_vars(cmop deal) {
  cm_add_builtin_symvars(deal);
  return deal->symtab.n_symvars;
}


double var_value(cmop deal, int32_t i) {
  if (i < CMO_N_BUILTIN_SYMVARS) return cm_symvar_entry(deal, i)->sv_value;
  return cmsymbl_get_symvar_value(deal, i, -1, -1, cm_symvar_entry(deal, i), 0, 0);
}

// What subaccount i leaves of the amount: its value, or the PAYOUT_PCT share of it; never
// below 0.
double limited_by(cmop deal, int32_t i, double amount) {
  const cmo_rule_run &f = deal->items.rules.run;
  // With a value of 200 and a payout fraction of 0.25 the room is 50, so an amount of 80 becomes
  // 50.
  const double room = cm_symvar_entry(deal, i)->sv_value * (f.payout_pct_on ? f.payout_frac : 1.0);
  return std::max(std::min(amount, room), 0.0);
}

cbtp bucket_of(const prap *pra) { return pra ? static_cast<cbtp>(pra->pra_objp) : nullptr; }

} // namespace

double cm_arg_dblval(cmop deal, const prap *pra) {
  if (!pra) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_ARG_MISSING, "", "");
    return 0.0;
  }
  const int32_t code = pra->pra_code;
  if (code == PRA_CODE_EXPR) return pra->pra_expr ? cm_eval_expr(deal, pra->pra_expr) : 0.0;
  if (code == PRA_CODE_DATE) return pra->pra_date;
  if (code == PRA_CODE_AMOUNT) return pra->pra_amount;
  if (code == PRA_CODE_EMPTY) return PRA_EMPTY_VALUE;
  if (code == pra_argkey_code(ARGKEY_NOLIMIT)) return PRA_NOLIMIT_VALUE;
  const int32_t var = cm_rule_var_of_code(deal, code);
  if (var >= 0) return var_value(deal, var);
  // A code that stands for no variable is the number itself.
  return code;
}

void limit_to_subacct(cmop deal, double &amount, int32_t fallback, const char *label) {
  if (!(amount > 0.0)) return;
  cmo_rule_run &f = deal->items.rules.run;
  // The rule's own subaccount wins over the caller's fallback; when both are negative the amount
  // passes unchanged.
  const int32_t s = f.src.src_subacct >= 0 ? f.src.src_subacct : fallback;
  if (s < 0) return;
  if (s >= n_vars(deal)) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_SUBACCT, "", "");
    return;
  }
  symvar *first = cm_symvar_entry(deal, s);
  if (first->sv_subacct_flag == 1) f.subacct_flag_seen = 1;
  double a = limited_by(deal, s, amount);
  if (!f.classic_subaccount)
    for (const prap *p = f.src.src_more_subaccts; p && a > 0.0; p = p->pra_next) {
      const int32_t v = prap_to_subacct(deal, p, 0);
      if (v < 0) break;
      a = limited_by(deal, v, a);
    }
  // The rule trace of each deduction ("!!!!  $%.2f %s decrease to subaccount %s ...") belongs
  // to the debugger's trace window, which reads `label`.
  first->sv_value -= a;
  // Each further subaccount loses the full final amount, not a share: without a payout share, 100
  // against 80 and 50 ends at 50, and both drop by 50. The classic mode skips the limiting above
  // but not this deduction.
  for (const prap *p = f.src.src_more_subaccts; p; p = p->pra_next) {
    const int32_t v = prap_to_subacct(deal, p, 0);
    if (v < 0) break;
    cm_symvar_entry(deal, v)->sv_value -= a;
  }
  amount = a;
}

double cm_get_cbtp_prapval(cmop, const prap *pra, double amount) {
  const cbtp b = bucket_of(pra);
  if (!b) return amount;
  if (pra->pra_code == CMO_CLAIM_DEFERCLAIM_OLD) return std::min(amount, b->cbt_deferred);
  if (pra->pra_code == CMO_CLAIM_DEFERCLAIM_INT) return std::min(amount, b->cbt_deferred_int);
  return amount;
}

int32_t cm_set_cbtp_prapval(cmop, const prap *pra, double amount) {
  const cbtp b = bucket_of(pra);
  if (!b) return 1;
  switch (pra->pra_code) {
  case CMO_CLAIM_NEWCLAIM:
    b->cbt_new_claim += amount;
    break;
  case CMO_CLAIM_DEFERCLAIM_OLD:
    b->cbt_deferred -= amount;
    b->cbt_paid_old += amount;
    break;
  case CMO_CLAIM_DEFERCLAIM_INT:
    b->cbt_deferred_int -= amount;
    b->cbt_paid_int += amount;
    // The interest is booked before this test, so a 0 result does not mean the amount was refused.
    if (b->cbt_int_live == 0) return 0;
    break;
  default:
    break;
  }
  return 1;
}
