/*
 * Maps a payment-rule argument code to its symbol-variable index, adding the built-in variables
 * before the table size is read: 9703 gives 3 only when the table holds at least four.
 */
#include "deal/items/rule_subaccounts.h"

#include "deal/items/symvar_table.h"

const char CMO_MSG_SUBACCT_NOT_VAR[] = "FROM: SUBACCOUNT not V0..V9";

int32_t cm_rule_var_of_code(cmop deal, int32_t code) {
  cm_add_builtin_symvars(deal);
  const int32_t i = code - PRA_CODE_SYMVAR_FIRST;
  return i >= 0 && i < deal->symtab.n_symvars ? i : -1;
}

int32_t prap_to_subacct(cmop deal, const prap *pra, int32_t strict) {
  const int32_t var = pra ? cm_rule_var_of_code(deal, pra->pra_code) : -1;
  if (var < 0 && strict) cm_prap_errdie(deal, pra, CMO_MSG_SUBACCT_NOT_VAR);
  return var;
}
