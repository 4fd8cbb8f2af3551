// The ledger actions of a rule's CALCULATE part (ACTION: LEDGER_SPLIT, LEDGER_COMBINE,
// LEDGER_TRANSFER, LEDGER_RESTART, LEDGER_INITIALIZE): a split first lets the ledger-transfer
// forecast move its amount between the sub-ledgers of the marked class ledger; a split or a
// combine checks that the class's cash equals the sum of its operand entries (the sub-ledgers'
// variables); a transfer moves an amount from one variable to another. The amounts each moves
// go into the ledger vectors of the report: the current period's entry of the amount vector of
// each operand's, the transfer's or the initialisation's waterfall-report action.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Action codes (pr_subtype of an ACTION record).
enum : int32_t {
  CMO_ACTION_LEDGER_SPLIT = 0, CMO_ACTION_LEDGER_COMBINE = 1, CMO_ACTION_LEDGER_TRANSFER = 2,
  CMO_ACTION_LEDGER_RESTART = 3, CMO_ACTION_LEDGER_INITIALIZE = 4,
};

// "Balance of ledger \"%s\" attached to class \"%s\" (%.2f) does not equal the sum of the
// sub-ledger balances (%.2f) at the time of ledger split/combine at line %d"
extern const char CMO_MSG_LEDGER_SPLIT_BALANCE[];

// Runs the ACTION record `e`.
void cm_exec_action_rule(cmop deal, const prp *e);
