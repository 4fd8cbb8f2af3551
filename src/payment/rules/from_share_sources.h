// The FROM sources made of shares of listed items: FROM CLASS (shares of the classes' accounts)
// and FROM NONSUP_INTSHORT (shares of the blocks' current non-supported interest shortfalls).
// In both each section lists items, each optionally after a percentage that sets its share
// (100 % without one); the share is kept in the item's argument (pra_dblval) for the deduction.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CLASS_AFTER_PCT[];      // "class# expected after percentage"
extern const char CMO_MSG_NSIS_BLOCK_AFTER_PCT[]; // "block# expected after percentage"
extern const char CMO_MSG_BAD_CLASS_FRACTION[];   // fraction × 100, the clause's line
extern const char CMO_MSG_FROM_CLASS_NAME[];      // "Expecting Class name after:  \"from: CLASS\""
extern const char CMO_MSG_SUBACCT_NO_CLASS[];     // "Unable to use rule with SUBACCOUNT; ..."
extern const char CMO_MSG_SUBACCT_SIMPLER_CLASS[]; // "Need simpler \"from: CLASS\" prior to ..."
extern const char CMO_MSG_SUBACCT_CLASS_NAME[];   // "Expecting Class name after: ... CLASS\""
extern const char CMO_MSG_SUBACCT_WITHOUT_CLASS[]; // "SUBACCOUNT from rule without CLASS ..."

// FROM CLASS: the sum of the shares of the classes' accounts (of their NEGAM deposits when the
// rule's first PAY pays NEGAM), or 0 when a class source of this rule already holds an amount.
// A share fraction outside 0..1 is a graded check (MODERATE, EXTENDED for a child deal) and is
// then clamped.
double cm_from_class_source(cmop deal, const payrule *rule, const prp *clause);
// FROM NONSUP_INTSHORT: the sum of the shares of the blocks' current shortfall totals.
double cm_from_nsints_source(cmop deal, const prp *clause);
// The source class of a rule: the class its first FROM CLASS clause names first, else the class
// its PAY part pays, climbed past dummy classes; NULL when there is none.
classp deduce_class_from_alloc_block(cmop deal, const payrule *rule);
// FROM SUBACCOUNT bound to a class (a deal with classes, a rule that pays): `x` is the argument
// after the subaccounts, `v` their value. The class source becomes the subaccount's value, within
// the class's account unless the rule pays a writedown or a notional balance; `total` loses the
// class source it replaces. A binding without its class is an error.
double cm_from_subaccount_class_source(cmop deal, const payrule *rule, const prp *clause,
                                       const prap *x, double v, double &total);
