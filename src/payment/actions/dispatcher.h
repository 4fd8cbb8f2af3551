// The pay-action dispatcher: the PAY part of a payment rule runs its pay records in order. Most
// records are skipped while the rule has almost nothing to pay; each record goes to the action
// of its pay type (and CLASS modifier); blocks marked for clean-up are cleaned up after each
// block action; at the end class payments are passed down the class trees until none is pending.
// Also the small services the interpreter and the rule parser ask of the dispatcher.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"
#include "parser/rules/rule_records.h"

extern const char CMO_MSG_ILLEGAL_PAY[];    // "Illegal CMO_PAY"
extern const char CMO_MSG_CLASS_MODIFIER[]; // "Can't use payrule with CLASS modifier"


// The pay types of pay_list that rule_records.h does not name.
enum : int32_t {
  CMO_PAY_ACCRUE = 1,
  CMO_PAY_RETURN_ACCRUAL = 3,
  CMO_PAY_ORIGINAL_RATIO = 5,
  CMO_PAY_REDUCE = 6,
  CMO_PAY_SAMEAS = 16,
  CMO_PAY_NOWHERE = 19,
  CMO_PAY_HEDGE = 22,
  CMO_PAY_XDRF_ADDLX = 24,
  CMO_PAY_TEST_PAY = 25,
};

// Runs the PAY part of the rule.
void cmo_pay(cmop deal, const payrule *rule);

// Sets to 0 the variable of every argument section of the record (and, with `all`, of the
// records after it) that starts with HOLD; a HOLD not followed by a variable is
// "FROM: SUBACCOUNT not V0..V9".
void cmo_zero_out_pay_hold_vars(cmop deal, const prp *pay, int all);

// The sen/mez/sub principal-allocation check; always clears the deal's check mark.
void validate_senmezsub_settings(cmop deal);

// The empty action of TEST_PAY.
void test_pay(cmop deal, const prp *clause);
