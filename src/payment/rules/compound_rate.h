// The rate of a block's SHORTFALL_COMPOUND_RATE formula for the period: the formula reads index
// values, so it is evaluated with the deal's index need dates moved to the block's pay date in
// the current month, as the block's coupon is, and the dates are put back afterwards.
#pragma once

#include "deal/items/blocks.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

// The formula's value at the block's index dates, as a rate in percent. At error-check level 10
// a value below -0.01 is reported ("For deal %.200s tranche/block %s SHORTFALL_COMPOUND_RATE
// formula evaluates to a negative value %.2f", not fatal); a negative value counts as 0.
double cm_shortfall_compound_rate(cmop deal, blkp b, exprp formula);
