// The waterfall report's set-up after the payment rules are checked: one action record for
// every movement of money the report shows (credit enhancement coverage, collateral
// collections, call proceeds, and every reportable PAY record and ledger action of the rules,
// in the order the rules run), with the ledgers played through so that each rule sees them as
// the rules before it leave them. Runs only when the deal switched the report on.
#pragma once

#include <cstdint>

#include "deal/items/credits.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Texts of this set-up; each is checked at MODERATE (10) unless noted.
extern const char CMO_MSG_WTR_NEEDS_FROM[];        // "pay rule at line %d needs explicit from: rule"
extern const char CMO_MSG_WTR_MULTIPLE_FROM[];     // "multiple from: rules not allowed near line %d"
extern const char CMO_MSG_WTR_SUBACCT_LEDGER[];    // "from: SUBACCOUNT at line %d must have a ledger"
extern const char CMO_MSG_WTR_CLASS_LEDGER_SPLIT[]; // "Trying to pay from/to ledger ..."
extern const char CMO_MSG_WTR_LEDGER_INACTIVE[];   // "Ledger \"%s\" is not active at line %d"
extern const char CMO_MSG_WTR_ENTIRETY[];          // "pay: CLASS ENTIRETY cannot be used ..."
extern const char CMO_MSG_WTR_MULTIPLE_LEDGERS[];  // "multiple ledgers not allowed in one pay: ..."
extern const char CMO_MSG_WTR_ACTION_NEEDS_CLASS[]; // "action: %s need a ledger class at line %d"
extern const char CMO_MSG_WTR_ACTION_NEEDS_SUBS[]; // "action: %s need a ledger class with sub-ledgers ..."
extern const char CMO_MSG_WTR_ACTION_DUPLICATED[]; // "action: %s duplicated at line %d"
extern const char CMO_MSG_WTR_TRANSFER_FROM[];     // "action: %s needs an active sub-ledger to transfer FROM ..."
extern const char CMO_MSG_WTR_TRANSFER_TO[];       // "action: %s needs an active sub-ledger to transfer TO ..."
extern const char CMO_MSG_WTR_INIT_NOTIONAL[];     // "action: %s needs a NOTIONAL ledger to be initialized ..."
extern const char CMO_MSG_WTR_CALC_ON_LEDGER[];    // "calculate: statement not allowed on active ..."
extern const char CMO_MSG_BAD_CREDIT_ENHANCEMENT[]; // "Bad credit_enhancement #" (fatal, with the number)

// The whole set-up, in its fixed order; a failing step ends it. A successful set-up ends with
// the report window in place.
void cm_setup_waterfall_report(cmop deal);

// One rule block (scripts recursively): 1 when the set-up must stop.
int cm_setup_possible_pr_wtrap(cmop deal, payrule *block);
// The action record of one PAY record: 1 on failure.
int cm_setup_one_pr_wtrap(cmop deal, payrule *block, prp *pay);
// Plays the ledger action rule at the head of the block's CALCULATE list: 1 on failure.
int cm_handle_one_wtr_action(cmop deal, payrule *block);
// 1 (after its message) when a CALCULATE record of the block sets a sub-account with an active
// ledger, else 0.
int cm_qa_calc_rules(cmop deal, const payrule *block);
// The coverage actions of a credit enhancement: pass 1 the collateral losses, pass 0 the
// interest and losses or balances of blocks, classes and tranches. Returns 0.
int cm_setup_possible_cred_wtrap(cmop deal, cmo_credit *credit, int32_t pass);
// The collateral collections and the interest on collection cash of the groups with collection
// ledgers. Returns 0.
int cm_setup_possible_collat_to_collect_impwtr(cmop deal);
