// The CREDIT_ENHANCEMENT pay action of the payment rules: deposits into the deal's credit
// enhancements. A credit's payment target comes from its FUNDING_AT (a yearly rate on its
// FUNDING_BAL or on the balance of its ON items, for the periods since the last payment-rule
// period), FUNDING_AMOUNT, what a funding block has, PAYMENT_CAP, what it paid out (REIMBURSE)
// and what a letter of credit has drawn; the money comes from the rule's FROM source for a
// credit funded by RULES, else from its FUNDING_FROM source (collateral, cash, a block, or
// outside the deal).
//
// Field readings: FUNDING_FROM is cr_fund_from, its principal and interest parts the PRINCIPAL
// and INTEREST entries of cr_fund_from_what; the deposits of the period are the credit's run-work
// slot CMO_CRW_DEPOSITS.
#pragma once

#include <cstdint>

#include "deal/items/credits.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_NO_CREDIT_NAMED[];         // "No credit enhancement named %s"
extern const char CMO_MSG_CREDIT_RULEPAY_NEEDS[];    // "CM_CREDIT_RULEPAY: requires subject to: PROPORTION"
extern const char CMO_MSG_CREDIT_RULEPAY_CONFLICT[]; // "CM_CREDIT_RULEPAY: # of proportions conflict"
extern const char CMO_MSG_ITEM_BAL_TYPE[];           // "CM_ITEM_BAL: bad item_type"
extern const char CMO_MSG_BAD_CLASS_NO[];            // "Bad class# %d"

// CREDIT_ENHANCEMENT.
void credit_pay(cmop deal, const prp *clause);
// Offers the amount to the argument's credit; returns what is left of it (negative for a credit
// that is not funded by the rules and received more than offered).
double cm_pay_one_credit(cmop deal, const prp *clause, const prap *arg, double amount);
// The credit's payment target of the period.
double cm_credit_pay_target(cmop deal, const prp *clause, const cmo_credit *credit);
// Books a deposit into the credit and takes it from its funding source.
void cm_credit_pay_1cred(cmop deal, const prp *clause, credp credit, double amount);
// The current balance of an item: 1 group, 2 block, 3 class, 4 tranche.
double cm_item_bal(cmop deal, int32_t type, int32_t no);
// The credit an argument names (its position in the credit list, from 1).
credp find_credit_from_prap(cmop deal, const prap *arg);
