// FROM CREDIT_ENHANCEMENT and FROM SUBACCOUNT ... CREDIT_ENHANCEMENT: what a credit enhancement
// can still pay a rule, and the taking of a rule's payment out of it, with the claim-bucket
// bookings of its argument.
//
// Field readings: the credit's paid-by-rule amount of the period and its interest and principal
// parts are cr_run_more slots (CMO_CRM_* below), set to 0 at run start and each period by
// cm_reset_credit_rule_paid; the balance and payout vectors are the deal's cmo_vcred_balances
// and cmo_vcred_payouts by cr_number.
#pragma once

#include <cstdint>

#include "deal/items/credits.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_FROM_CREDP_NULL[];      // "CMO_FROM: internal error: credp = NULL"
extern const char CMO_MSG_SUBACCT_CREDIT_INDEX[]; // the argument's number, the credit's

// Positions of a credit's rule payments of the period in cr_run_more.
enum : int32_t {
  CMO_CRM_RULE_PAID = 0, // paid through a FROM CREDIT_ENHANCEMENT source
  CMO_CRM_INT_PAID = 1,  // the part paid as interest
  CMO_CRM_PRIN_PAID = 2, // the part paid as principal or principal loss
};

// The credit a FROM CREDIT_ENHANCEMENT argument numbers (1..count), else "Bad credit_enhancement
// #" (NULL when the error returns).
credp cm_from_credit_of_arg(cmop deal, const prap *arg);
// What the argument's credit gives a rule now: nothing while credits are ignored for payouts,
// else its availability, capped by the claim bucket that follows the argument.
double cm_from_credit_available(cmop deal, credp credit, const prap *arg);
// FROM CREDIT_ENHANCEMENT: the source's amount; the argument is kept as the source's.
double cm_from_credit_source(cmop deal, const prap *arg);
// FROM SUBACCOUNT ... CREDIT_ENHANCEMENT name: the credit found by the argument's name, whose
// number must match the argument's; the smaller of its availability and the subaccounts' v.
double cm_from_subaccount_credit_source(cmop deal, const prap *arg, double v);
// Takes up to `a` of the rule's payment (`paid` before any PAYOUT_PCT share) from the credit
// source, capped by `from_amt`; books the claim bucket, the credit's vectors, its rule
// payments and its shadow block. Returns what was taken (0 when an error returned).
double cm_deduct_from_credit(cmop deal, double a, double paid, double from_amt, int32_t kind);
// The period start: every credit's rule payments go to 0.
void cm_reset_credit_rule_paid(cmop deal);
