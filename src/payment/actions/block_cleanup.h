// The clean-up of blocks marked for it: their whole remaining balance is paid out of the bond
// value still undistributed in the period, or out of their class accounts. The dispatcher runs
// a walk after each block pay action that left blocks marked; the end of the default rule
// section runs the final bond-value walk, which may advance bond value beyond the PDA.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Pays marked blocks from bond value; `final` lets the walk raise the bond value (and the
// period's cash and the run's bond-value adjustment) by what a block's balance exceeds it.
void cm_cleanup_blocks_with_bv(cmop deal, int32_t final);
// Pays marked blocks of classes from their class accounts.
void cm_cleanup_blocks_with_cash(cmop deal);
