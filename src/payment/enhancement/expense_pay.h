// The EXPENSE pay action of the payment rules: it pays the expenses its sections name out of the
// rule's FROM sources, each section its claim (what its expenses have due, or with EXCESS the
// whole amount available), scaled down together when the rule cannot cover them all, or the
// amounts a PROPORTION clause set up. Within a section what one expense leaves goes to the next.
#pragma once

#include <cstdint>

#include "deal/items/expenses.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_EXPENSE_PROPORTIONS[]; // "CM_EXPENSE_PAY: # of proportions conflict"

// EXPENSE.
void cm_expense_pay(cmop deal, const prp *clause);
// Offers `amount` to the expense (capped at its total due unless EXCESS); returns the part left.
double cm_pay_one_expense(cmop deal, const prp *clause, expp expense, double amount);
