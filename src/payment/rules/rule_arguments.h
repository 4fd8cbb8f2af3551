// The run-time values of payment-rule arguments: the number an argument stands for, the
// subaccounts (DEFINE variables) that FROM SUBACCOUNT names and the limit they put on a payment,
// and the claim buckets of credit enhancements that claim arguments read and book.
//
// Every step of the rule interpreter reads its arguments through these primitives.
#pragma once

#include <cstdint>

#include "deal/items/rule_args.h"
#include "deal/items/rule_subaccounts.h"
#include "deal/record/deal.h"

// The messages of the primitives.
extern const char CMO_MSG_ARG_MISSING[];       // "Floating-point pay rule argument is missing"
extern const char CMO_MSG_BAD_SUBACCT[];       // "Bad SUBACCT bv pay"

// The claim-bucket kinds of a claim argument (its pra_code; the bucket is its pra_objp).
enum : int32_t {
  CMO_CLAIM_NEWCLAIM = 0,
  CMO_CLAIM_DEFERCLAIM_OLD = 1,
  CMO_CLAIM_DEFERCLAIM_INT = 2,
};

// The number of one argument: the evaluated expression (-9993), the integer or date (-9992),
// the amount (-9991), 1e21 for unlimited (-9990), 1e20 for NOLIMIT, the value of DEFINE variable
// code - 9700 (variables from 10 on are first brought up to date through their definition, a
// rolling-array element in the slot of the current period; V0..V9 read as they stand), else the
// code itself. A missing argument is the fatal "Floating-point pay rule argument is missing"
// (0 when it comes back).
double cm_arg_dblval(cmop deal, const prap *pra);

// Limits a positive `amount` by the running rule's FROM subaccount (`fallback` when the rule
// names none; nothing when neither is set) and by each further FROM subaccount (unless
// CLASSIC_SUBACCOUNT is set), each scaled by the SUBJECT PAYOUT_PCT share when in force, never
// below 0; then deducts the amount from the subaccount and from every further one. A subaccount
// number beyond the variables is the fatal "Bad SUBACCT bv pay" (nothing changes when it comes
// back). `label` names the payment for the rule trace.
void limit_to_subacct(cmop deal, double &amount, int32_t fallback, const char *label);

// The amount capped by the claim argument's bucket: DEFERCLAIM_OLD by the deferred claims,
// DEFERCLAIM_INT by the interest on them, NEWCLAIM (and an argument without a bucket) not at all.
double cm_get_cbtp_prapval(cmop deal, const prap *pra, double amount);

// Books the paid amount into the claim argument's bucket: NEWCLAIM adds to the period's new
// claim, DEFERCLAIM_OLD and DEFERCLAIM_INT move it from the deferred amount to the paid one.
// 0 for a DEFERCLAIM_INT payment on a bucket whose interest is not live (the amount still moves),
// else 1.
int32_t cm_set_cbtp_prapval(cmop deal, const prap *pra, double amount);
