// The block pay actions of the payment rules: CONSTANT_RATIO, SEQUENTIAL, CASH_ACCOUNT and
// NOWHERE, and the two payers the ratio-style actions share: paying the per-section amounts that
// were set up (`cm_go_pay_in_setup_ratios`) and paying leftovers to a record's clean-up blocks
// (`cm_pay_cleanup`). Every payment goes through the one-block payer or the deduction from the
// rule's sources, so the rule's FROM and SUBJECT parts bound it.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CONSTANT_RATIO_ZERO[]; // "CONSTANT_RATIO origbal = $0"
extern const char CMO_MSG_CLEANUP_LEFT[]; // "Block %s has $%.2f left to cleanup in CONCURRENT rule"

void cmo_constant_ratio(cmop deal, const prp *clause);
void cmo_sequential_pay(cmop deal, const prp *clause);
void cash_account_pay(cmop deal, const payrule *rule, const prp *clause);
void nowhere_pay(cmop deal, const prp *clause);

// Pays each argument section of the clause its set-up amount (by_ratio 0) or `amount` times its
// set-up ratio (by_ratio 1), skipping each section's first argument when skip_first is set.
void cm_go_pay_in_setup_ratios(cmop deal, const prp *clause, int32_t by_ratio, double amount,
                               int32_t skip_first);
// Pays what the rule may still pay to the clause's clean-up blocks in turn; with clean-ups off
// the list is dropped instead.
void cm_pay_cleanup(cmop deal, prp *clause);
