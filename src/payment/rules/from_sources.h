// The FROM part of a payment rule: its clauses become the deal's source state
// (`deal->items.rules.run.src`), the amounts the rule's pay actions may use and draw down:
// shares of the period's bond value, accrual and spread (or of its cash on the cash basis), what
// the previous rule left, subaccounts, blocks, a cash account, or an amount from nowhere.
// `cmo_from_amt` is the total ceiling of the rule's payments.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_ILLEGAL_FROM[];        // "Illegal CMO_FROM"
extern const char CMO_MSG_EMPTY_FROM_NOWHERE[];  // "Empty from rule should be handled in parser (NOWHERE)"
extern const char CMO_MSG_EMPTY_FROM_CLASS[];    // "Empty from rule should be handled in parser (CLASS)"
extern const char CMO_MSG_BLOCK_AFTER_PCT[];     // "Block# expected after percentage"
extern const char CMO_MSG_BAD_CREDIT_NO[];       // "Bad credit_enhancement #"

// Sets the source state from the rule's FROM clauses; with no rule (or a rule without FROM) the
// sources are everything the period has, and while class allocation percentages are in force
// the bond value is what is allocated to the class of the block the rule pays (block 1 without
// a rule).
void cmo_from(cmop deal, const payrule *rule);
