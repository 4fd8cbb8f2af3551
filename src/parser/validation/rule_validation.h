// The validation of a parsed deal's payment rules before any run: the principal-paid marks are
// cleared and the no-payment-rules mark set; the item names of the rule arguments are resolved,
// every rule block is checked (WHEN, CALCULATE, section name, FROM, SUBJECT TO, PAY, GOTO), the
// concurrent rules get their clean-up lists, blocks without a source get their default FROM
// rule, and the deal-level checks follow (blocks whose principal no rule pays, coupon-cap
// shortfalls nobody pays back, schedules no rule uses).
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_PRINCIPAL_NEVER_PAID[];  // "Block declared, but its principal never ..."
extern const char CMO_MSG_COUPONCAP_NO_PAYBACK[];  // "%s has SHORTFALL_PAYBACK COUPONCAP but ..."
extern const char CMO_MSG_SCHEDULE_NEVER_USED[];   // "Schedule " ... " never referenced by ..."
extern const char CMO_MSG_CREDIT_COVERS_UNPAID[];  // " For deal %.200s Credit enhancement %s ..."

// Clears every block's principal-paid mark and sets the deal's no-payment-rules mark
// (`cmo_no_payrules`, the one place that sets it) when the deal has no rule section, clearing it
// otherwise; a deal without rules is done. Otherwise validates and completes the rules (see the
// header comment). `unused` is always 0.
void cm_validate_rules(cmop deal, int32_t unused);

// 1 when an argument of any segment of `rule` or of a record after it in its list has the item
// `number`, else 0 (0 for no record).
int block_in_prp_chain(cmop deal, const prp *rule, int32_t number);

// Moves the largest PROPORTION segment of a block whose rules are PROPORTION, a BALANCE, FACTOR
// or AMORT schedule and CONCURRENT ENFORCE to the front of all three records (of equal amounts
// the later wins); nothing when a segment's first argument is no number, the schedule there is
// 0, or the deal does not optimize rules.
void rearrange_conc_rules(cmop deal, payrule *block);

// The clean-up lists of the block's CONCURRENT ENFORCE, ORIGINAL_RATIO and RATIO PAY rules: the
// blocks a rule names that no later PAY rule of the block, or of a later block of the same
// section, names again (a HOLD argument leaves the rule without a list).
void alter_enforce_conc_rules(cmop deal, payrule *block);
