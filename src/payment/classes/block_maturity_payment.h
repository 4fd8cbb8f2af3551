// A maturing block paid from the credit enhancements that cover its maturity balance.
#pragma once

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Pays a funded block of the deal with a balance from the credit enhancements covering its
// MATURITY_BAL: what they release (below 0.01 it is returned unpaid) is paid to the block as
// principal from outside the waterfall. Returns what the enhancements released.
double cm_pay_block_maturbal(cmop deal, blkp block);
