// The arguments of a PAY record's section (see section_args.h).
#include "payment/actions/section_args.h"

#include "deal/items/symvar_table.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_arguments.h"
#include "payment/rules/rule_trace.h"

namespace {

// Classifies section arguments by their code alone, and stores an amount in the variable that
// follows a HOLD argument.
constexpr int32_t kHoldPlus = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD_PLUS;
constexpr int32_t kHoldMinus = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD_MINUS;
constexpr int32_t kHold = PRA_CODE_ARGKEY_FIRST + ARGKEY_HOLD;

} // namespace

bool cm_pay_arg_is_hold(const prap *a) {
  return a && (a->pra_code == kHoldPlus || a->pra_code == kHoldMinus || a->pra_code == kHold);
}

bool cm_pay_arg_is_block(const prap *a) {
  // Block numbers run from 1 up to just below the first keyword code, so zero and negative codes
  // are not blocks.
  return a && a->pra_code >= 1 && a->pra_code < PRA_CODE_ARGKEY_FIRST;
}

void cm_pay_hold(cmop deal, const prap *hold, double amount, bool mark) {
  const int32_t var = prap_to_subacct(deal, hold->pra_next, 1);
  symvar *v = var >= 0 ? cm_symvar_entry(deal, var) : nullptr;
  // Without a usable variable the amount is stored nowhere and the flag stays as it was.
  if (!v) return;
  // From a value of 100, an amount of 30 gives 130 for HOLD+, 70 for HOLD- and 30 for HOLD.
  if (hold->pra_code == kHoldPlus) v->sv_value += amount;
  else if (hold->pra_code == kHoldMinus) v->sv_value -= amount;
  else v->sv_value = amount;
  if (!mark) return;
  v->sv_subacct_flag = deal->items.rules.run.sched_limited == 1 ? 1 : 0;
  if (cm_dbg_window_open(deal))
    cm_rule_trace(deal, "    Now HOLDing $%.0f in %s ", v->sv_value, cm_show_varname(deal, var));
}
