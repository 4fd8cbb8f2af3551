// Totals of the four non-supported interest shortfall kinds (NSINT_FULLPREPAY, NSINT_PARTPREPAY,
// NSINT_LOSS, NSINT_SSRA: shortfall kinds 5..8) as one amount: the sum of a block's current
// quadruple, a new total spread over the quadruple by share, and the sum of an accumulated
// shortfall array's four kinds.
#pragma once

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// The sum of the four amounts; 0 for NULL.
double cm_nsints_total(cmop deal, const double *nsints);
// The block's current quadruple's sum, or 0 when the block holds none this period.
double cm_blk_nsints_total(cmop deal, const block *b);
// Sets the quadruple's total: `mode` 0 takes `d` as the new total, 1 as the change. With a sum
// within 5e-5 of 0 the whole change goes to the first amount; otherwise every amount moves by
// the same share. Returns the new sum.
double cm_set_nsints_total(cmop deal, double *nsints, double d, int32_t mode);
// Marks the block as holding its current quadruple this period, zeroed when it held none.
void cm_set_pb_has_cur_nsints(block *b);
// The same on the block's quadruple, which is first zeroed and marked as held when the block
// held none this period.
double cm_set_blk_nsints_total(cmop deal, block *b, double d, int32_t mode);
// The sum of kinds 5..8 of a shortfall array (12 kinds); 0 for NULL. The deal is not read.
double cm_blk_nsints_accum_total(cmop deal, const double *shortfalls);
