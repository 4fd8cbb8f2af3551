// Paying one block one amount of one pay-what kind out of the running rule's FROM sources: the
// unit of every block payment the payment rules make. The amount is capped by what the block can
// take for the kind, refused or reported in the block's non-paying months, drawn out of the
// sources, booked on the block, and the part left unpaid is returned.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_BAD_PAY_WHAT[];       // "PAY_ONE_BLOCK: bad pay_what"
extern const char CMO_MSG_PAY_NOTIONAL_BLOCK[]; // "Attempt to pay NOTIONAL block %s; needs WITH RULES"
extern const char CMO_MSG_NONPAY_MONTH[];       // "Trying to pay %s $%.2f as %s in non-paying ..."

// The pay-what handed by pay actions that pay with their clause's kind.
constexpr int32_t CMO_PW_OF_CLAUSE = -999;

// Pays `block` up to `amount` of the pay-what kind (the clause's own kind when a clause is
// given) and returns the unpaid rest; 0 without any payment when the sources or the amount are
// below 5e-5, or when a LOSS_INTEREST payment finds nothing paid or due, or when a notional
// block of kind 4 is paid by lowering its balance. `arg` is the argument that named the block
// (NULL none); a NEGAM payment raises the balance of the block it refers to (its BALANCE_TO
// target). With a clause, its waterfall-report action notes the source balance and the amount
// paid, and its variables receive the amount paid.
double pay_one_block_prap(cmop deal, const prp *clause, const prap *arg, blkp block, double amount,
                          int32_t paywhat);
