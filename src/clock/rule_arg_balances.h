// The balances a section of payment-rule arguments names: the blocks and classes listed up to
// the next THEN.
#pragma once

#include <cstdint>

#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_COLLECTION_WITH_BLOCKS[]; // "COLLECTION mustn't be with reg blocks"

// Sums the original and current balances of the section that starts at `arg`, up to THEN: a
// block adds its original and current balance (a notional block adds nothing); a negative code
// -n names class n, which adds its original balance and the current balances of its blocks that
// are not notional; HOLD+, HOLD- and HOLD are passed over with their operand; ORIGINAL_RATIO,
// PRO_RATA and any other keyword, amount or formula are passed over. A COLLECTION block must
// stand alone: then the sums are the collection-only mark (test it with
// cm_agg_is_collection_only) and 0; beside other blocks it raises "COLLECTION mustn't be with
// reg blocks" and the sums stay as far as they got. Returns the argument after THEN, or NULL at
// the end of the list. The two trailing arguments are not read.
prap *agg_arg_blk_bal(cmop deal, prap *arg, double *orig, double *cur, int32_t unused1 = 0,
                      int32_t unused2 = 0);

// The principal paid in the period to the blocks of an argument list up to THEN (HOLD forms with
// their argument, ORIGINAL_RATIO and PRO_RATA passed over); a bad block number is the block
// look-up's error.
double agg_arg_blk_princpmt(cmop deal, const prap *arg);

// Whether an original sum of agg_arg_blk_bal marks a section that holds only a COLLECTION block.
bool cm_agg_is_collection_only(double orig);
