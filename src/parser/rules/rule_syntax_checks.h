// The graded checks made on a payment rule once its record is read (SUBJECT NON_MONTHLY, PAY
// CONCURRENT against the block's SUBJECT rules, PAY CASH_ACCOUNT in root-listed deals, the group
// membership of items named inside START_GROUP_RULES sections), the refusal of class tranches in
// block PAY PRO_RATA rules, and the test for a WHEN list that can never hold. None of them
// changes the records.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_NON_MONTHLY_KIND[];     // "subject to: NON_MONTHLY requires ..."
extern const char CMO_MSG_NON_MONTHLY_ARGS[];     // "subject to: NON_MONTHLY may not have any ARGs"
extern const char CMO_MSG_CONCURRENT_COUNTS[];    // "pay : ... CONCURRENT( ... ) has %d ..."
extern const char CMO_MSG_CONCURRENT_NEEDS_SUBJ[]; // "pay : ... CONCURRENT( ... ) requires ..."
extern const char CMO_MSG_CASH_ACCOUNT_ROOTLIST[]; // "pay: CASH_ACCOUNT(groupno) must use ..."
extern const char CMO_MSG_CLASS_IN_PRO_RATA[];    // "Class \"%s\" used in block PAY: PRO_RATA. ..."

// At MODERATE level and above, the checks on the record (rule type a rule_start_list code) in
// the order SUBJECT NON_MONTHLY, PAY CONCURRENT, PAY CASH_ACCOUNT, START_GROUP_RULES membership;
// each raised with code 10.
void pars_rule_syntax_check(cmop deal, int32_t type, payrule *block, prp *record);

// At SERIOUS level and above: an argument that names a class pseudo tranche is refused with
// code 1. NULL is accepted.
void disallow_class_tranche(cmop deal, const prap *arg);

// 1 when the WHEN list from `first` holds an IS_TRUE condition (not followed by OR) whose
// constant expression is false (0.00001 or less, reversed by NOT), else 0.
int cm_when_rule_always_false(cmop deal, const prp *first);
