// The resolution of the item names that payment-rule arguments still hold after parsing:
// schedule, class, credit-enhancement, group and tranche names become numbers, and an argument
// naming a tranche becomes one argument per block of the tranche, so that every later rule
// check sees numbers.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_BAD_SCHED_NAME[];      // "Bad schedule name in pay rule argument %s"
extern const char CMO_MSG_NO_SUCH_CLASS[];       // "Pay rule for classes:  no such class: %s"
extern const char CMO_MSG_WDBALINT_PARENT[];     // "CFCOREBUG - should never be here to QA ..."
extern const char CMO_MSG_SUBACCT_CREDIT[];      // "from: SUBACCOUNT( #xxx, CREDIT_ENHANCEMENT ..."
extern const char CMO_MSG_GROUP_NOT_DEFINED[];   // "GROUP \"%s\" not defined"
extern const char CMO_MSG_PSEUDO_TRANCHE_NAME[]; // "Illegal pseudo tranche name in pay rule ..."
extern const char CMO_MSG_BAD_TRANCHE_NAME[];    // "Bad tranche name in pay rule argument %s "

// Resolves the names of every argument of the list starting at `first`, of rule type
// `rule_type` (2 WHEN, 4 FROM, 5 SUBJECT TO, 6 PAY). PAY and FROM rules of kind
// CREDIT_ENHANCEMENT are left as they are. The deal's current record number is each argument's
// while it is resolved, and 0 afterwards.
void expand_pra_trname(cmop deal, prp *first, int32_t rule_type);

// 1 when the tranche may not be named in segment `seg` of the rule of `rule_type`, else 0.
int cm_bad_trname_usage(cmop deal, const tranche *t, int32_t rule_type, const prp *rule,
                        int32_t seg);

// 1 when one of the block's SUBJECT TO SUBACCOUNT rules names subaccount `subacct` among the
// subaccounts that open its first segment, else 0.
int cm_find_subaccount_in_subject_rule(cmop deal, const payrule *block, int32_t subacct);
