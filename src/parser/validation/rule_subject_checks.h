// The checks of a rule block's SUBJECT TO records after the item names were resolved: the
// schedules they name (rule context, monotony, starting value, amortisation sum), PROPORTION
// segments (block lists become their original balances), SUBACCOUNT and PAYOUT_PCT rules.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "parser/validation/rule_walk.h"

// Message texts.
extern const char CMO_MSG_PAYOUT_PCT_TWICE[];  // "can't have multiple subject to: PAYOUT_PCT rule"
extern const char CMO_MSG_SUBACCOUNT_COMBINED[];   // "Payment rule  \"from:%s\" could not be ..."
extern const char CMO_MSG_ZERO_SCHEDULE_FIRST[];   // "0 schedule number mustn't be in first ..."
extern const char CMO_MSG_SCHEDULE_NEEDS_BLOCKS[]; // "One or more blocks or tranches must ..."
extern const char CMO_MSG_SCHEDULE_INCREASES[];    // "BALANCE/FACTOR schedule must not ever ..."
extern const char CMO_MSG_SCHEDULE_UP_DOWN_UP[];   // "BALANCE/FACTOR schedule must not ever go ..."
extern const char CMO_MSG_BALANCE_SCHEDULE_START[];
extern const char CMO_MSG_FACTOR_SCHEDULE_START[]; // "FACTOR schedule must start with 100. "
extern const char CMO_MSG_PROPORTION_SEMICOLON[];  // "Rule requires at least one semicolon (;)."
extern const char CMO_MSG_PROPORTION_VAR[];        // "#var must be used inside ()"
extern const char CMO_MSG_PROPORTION_SUM[];        // "PROPORTIONs check do not sum to 100%%. ..."
extern const char CMO_MSG_PAYOUT_PCT_PAY_RULES[];
extern const char CMO_MSG_PAYOUT_PCT_CREDIT[];  // "CREDIT_ENHANCEMENT \"%s\" which is used in ..."

// Checks and completes the block's SUBJECT TO records; sets the walk's one-SUBACCOUNT mark. The
// deal's current record number is 0 afterwards.
void validate_subjto_rules(cmop deal, payrule *block, cmo_rule_walk &walk);
