// The CALCULATE part of a payment rule: its entries assign values to variables (`#` variables,
// their array elements and the subaccounts V0..V9), run SET assignments, write PRINT values to
// the deal's print file "<deal>.prn" and switch allocation percentages off. The storing routines also keep the amounts pay actions paid in their target
// variables.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

extern const char CMO_MSG_BAD_CALC_VAR_A[];  // "Bad/A Calculate Var#"
extern const char CMO_MSG_BAD_CALC_VAR_B[];  // "Bad/B Calculate Var#"
extern const char CMO_MSG_BAD_CALC_TYPE[];   // "Bad Calculate type"
extern const char CMO_MSG_BAD_ARRAY_INDEX[]; // "Invalid array to set value: \"%s[%d]\""
extern const char CMO_MSG_STORE_DEFINED[];   // "Attempt to store into a #var that is already DEFINE %s %s"

// The value of an entry without an expression.
constexpr double CMO_CALC_NO_EXPR_VALUE = 99999990000.0;

// Runs the CALCULATE entries from `first` in list order.
void cmo_calc(cmop deal, const prp *first);

// Stores `value` (added to the old value with `accumulate`) into variable `var`, or into its
// element at the value of `index` when given; `entry` (may be NULL) locates errors.
void cm_store_calcvar(cmop deal, const prp *entry, int32_t var, exprp index, double value,
                      int accumulate);
// Stores into every target of the record: its calc-variable list, else its variable.
void cm_store_pr_calcvars(cmop deal, const prp *record, double value, int accumulate);
