// Sums of one block amount over a class's member blocks, as the block functions applied to a
// class, the payment rules and the block-to-tranche mapping ask for them.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/record/deal.h"

// The amount (a double member of the block record) summed over the class's member blocks in
// order, each times its share in the class (1.0: the class record keeps no block shares). Blocks
// of pseudo tranches count only when their tranche is an EXCHANGE tranche. `honour` asks that
// blocks switched out of class sums be left out; the block record has no such switch, so no
// block is. 0 for a class without member blocks.
double cm_class_sum_blks2(cmop deal, const cmo_class *c, double block::*amount, int32_t honour);
