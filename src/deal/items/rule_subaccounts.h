// The DEFINE variables that payment-rule arguments name (code 9700 + n), read both by the rule
// checks after parsing and by the rule interpreter: a subaccount is such a variable.
#pragma once

#include <cstdint>

#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_SUBACCT_NOT_VAR[]; // "FROM: SUBACCOUNT not V0..V9"

// The variable of an argument code 9700 + n when n is below the variable table's size (the
// built-in variables are added first), else -1.
int32_t cm_rule_var_of_code(cmop deal, int32_t code);

// The DEFINE variable number the argument names (every variable below the table's size, not
// only V0..V9), or -1; with `strict` nonzero a miss first raises "FROM: SUBACCOUNT not V0..V9"
// with the rule's deal file and line.
int32_t prap_to_subacct(cmop deal, const prap *pra, int32_t strict);
