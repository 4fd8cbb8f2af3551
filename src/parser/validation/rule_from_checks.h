// The checks of a rule block's FROM records after the item names were resolved, and the default
// FROM rules: FROM SUBACCOUNT records learn their class, and a block without FROM records gets
// its source (the class its PAY rules pay from, or NOWHERE).
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "parser/validation/rule_walk.h"

// Message texts.
extern const char CMO_MSG_FROM_REQUIRED[];        // "pay:%s requires from:SUBACCOUNT or ..."
extern const char CMO_MSG_FROM_ONLY[];            // "pay:%s can only have from:SUBACCOUNT or ..."
extern const char CMO_MSG_FROM_BONDVAL_SHIFT[];   // "Can't use \"from: BONDVAL\" in deal with ..."
extern const char CMO_MSG_FROM_BONDVAL_TREE[];  // "Can't use \"from:BOND_VALUE\" in deal with ..."
extern const char CMO_MSG_FROM_ACCRUAL_CLASS[];   // "Can't deduce source CLASS for allocation ..."
extern const char CMO_MSG_FROM_SPREAD_TREE[];     // "Can't use \"from:SPREAD\" in deal with ..."
extern const char CMO_MSG_ONE_SUBACCOUNT[];       // "Payment rule segment can have only one ..."
extern const char CMO_MSG_FROM_CLASS_MULTIPLE[];  // "Can't use multiple \"from:CLASS\" ..."
extern const char CMO_MSG_FROM_CLASS_AFTER_ACCRUAL[]; // "from:CLASS cannot follow from:ACCRUAL"
extern const char CMO_MSG_FROM_CLASS_TWICE[];     // "Multiple \"from:CLASS\" statements in a ..."
extern const char CMO_MSG_CASH_GROUP_KEYWORD[];   // "bad from: CASH_ACCOUNT() - \"GROUP\" ..."
extern const char CMO_MSG_CASH_GROUPNO[];         // "bad from: CASH_ACCOUNT() - groupno expected"
extern const char CMO_MSG_CASH_AFTER_GROUPNO[];   // "bad from: CASH_ACCOUNT() - unexpected ..."
extern const char CMO_MSG_CASH_ROOTLIST_ONLY[];   // "Only ROOTLIST deals may use groupno in ..."
extern const char CMO_MSG_CASH_NOT_ROOTLIST[];    // "groupno used in \"from: CASH_ACCOUNT()\" ..."
extern const char CMO_MSG_CASH_ROOT_LISTED[];     // "from: CASH_ACCOUNT() must specify a root ..."
extern const char CMO_MSG_FROM_HEDGE_CEILING[];   // "For concurrent payrule with from:HEDGE(), ..."
extern const char CMO_MSG_FROM_COMBINATION_SUB[];
extern const char CMO_MSG_FROM_COMBINATION[];     // "Combination of FROM rules is not supported."
extern const char CMO_MSG_BAD_FROM_SUBACCOUNT[];  // "Bad \"from: SUBACCOUNT\""
extern const char CMO_MSG_SUBACCOUNT_TWO_CLASSES[]; // "Multiple \"from: CLASS\" not allowed ..."
extern const char CMO_MSG_SUBACCOUNT_SIMPLE_CLASS[]; // "Need simpler \"from: CLASS\" prior to ..."
extern const char CMO_MSG_SUBACCOUNT_NEEDS_CLASS[]; // "Unable to use rule with SUBACCOUNT; ..."

// The FROM records of the block (may remove a repeated FROM CLASS record); sets the walk's
// from-spread and one-SUBACCOUNT marks. The deal's current record number is left at the last
// FROM record's first argument.
void validate_from_rules(cmop deal, payrule *block, cmo_rule_walk &walk);

// Completes the block's FROM rules: in a deal with a class tree, a FROM SUBACCOUNT record
// without an explicit CLASS gets CLASS and the class its block pays from; a block without FROM
// records gets FROM NOWHERE in a SWAP or DEBENTURE deal or when it pays EXCHANGE tranches
// (`exchange`), else in a deal with a class tree FROM CLASS of the class its PAY rules pay from
// (nothing when that cannot be told).
void cm_build_default_from_rule(cmop deal, payrule *block, int exchange);
