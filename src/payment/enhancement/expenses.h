// The deal's expenses period by period: each period an expense's current amount is computed once
// (from its formula or from what its reference tranche's blocks were paid), an unpaid amount of
// earlier periods earns interest, and the total due is paid from the collection account or left
// for the payment rules' EXPENSE action. The period step calls cm_pay_period_expenses at its two
// points; the expense's pseudo-tranche block shows what was paid as its interest.
//
// Field readings: the total due is exp_due (it carries what stays unpaid into the next period)
// and exp_unpaid mirrors it for the expense's period record; the pay mode is exp_pay_by; the
// index sub-name of the evaluation is the rule run's eval_context; the months between
// payment-rule periods are those of the deal clock's pay-rule frequency.
#pragma once

#include <cstdint>

#include "deal/items/expenses.h"
#include "deal/record/deal.h"

// "Expense \"%s\" has bad formula, evaluated to negative amount $%.2f"
extern const char CMO_MSG_EXPENSE_NEGATIVE[];

// Computes the period's current amount and total due of the expense, once per period.
void cm_calc_expense(cmop deal, expp expense);
// cm_calc_expense, and with `pay_now` the payment of the total due from the collection account
// (limited to the account's cash unless the expense is of the old syntax).
void pay_expense(cmop deal, expp expense, int32_t pay_now);
// The expense's block, when it has one, shows what the expense was paid in the period.
void cm_update_expense_blkp(cmop deal, expp expense);

// The run's sums of expenses paid from the collection account, cleared at the run's start.
void cm_reset_expense_run(cmop deal);
// What the expenses paid from the collection account in the period (0 outside the run).
double cm_expenses_paid_in_per(cmop deal, int32_t period);
// What the group's expenses paid from the collection account in the run, first or second sum.
double cm_group_expenses_paid(cmop deal, int32_t groupno, int32_t second);

// The points of the period step at which expenses are computed and paid.
enum : int32_t {
  CMO_EXPENSES_BEFORE_INTEREST = 0, // payment-rule period: FIRST expenses of the oldest syntax
  CMO_EXPENSES_AFTER_INTEREST = 1,  // payment-rule period, after the blocks' interest
  CMO_EXPENSES_NON_PAYRULE = 2,     // a period without payment rules
};
// The expenses of the deal at that point of the period, in list order.
void cm_pay_period_expenses(cmop deal, int32_t point);
