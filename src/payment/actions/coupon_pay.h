// The COUPON pay action: the coupon interest the interest step left due on bond blocks, paid
// out of the running rule's FROM sources, either block by block in the order the rule lists
// them or through a class, whose member blocks share what is available pro rata to what they
// expect. What a block is not paid stays due and becomes its interest shortfall.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_COUPON_MOTHER[];   // "PAY_COUPON: must from mother class!"
extern const char CMO_MSG_COUPON_BAD_FROM[]; // "PAY_COUPON: bad from rule!"

// COUPON: when the first argument names a class, the class's interest and then its carried
// interest shortfall go to its blocks pro rata (through the class's account, from the period's
// cash, while a FROM CLASS list is the source before any class allocation; on a SWAP deal its
// interest alone, with no cash limit: the rule's amount and the period's collection amount
// become 1e20 and each block is offered all of its coupon); otherwise the
// arguments are blocks, paid by block_coupon_pay. Nothing happens for a rule without arguments.
// Every block the action reached is marked as paid by COUPON for the period (b_coupon_paid).
void coupon_pay(cmop deal, const prp *clause);

// COUPON over blocks: in order, each block is paid the interest left due on it until the
// sources run dry. A block whose interest was last computed in another period has it computed
// first, on its balance at the start of the period.
void block_coupon_pay(cmop deal, const prp *clause);

// At the start of a period's rules, in a deal whose rules pay coupons (int_by_rules) opened in
// the normal mode: no block has been paid by COUPON yet.
void cm_clear_coupon_paid(cmop deal);
