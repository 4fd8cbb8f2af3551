// Writing a block down: the write-off of an amount from a block's balance, with the part its
// credit enhancements pay as principal and the rest booked as the block's writedown, and the
// measuring modes that only record an unrealized or implied writedown.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Modes of cm_writedown_block.
enum : int32_t {
  CMO_WD_WRITE = 0,      // write the block down
  CMO_WD_UNREALIZED = 1, // record an unrealized writedown
  CMO_WD_IMPLIED = 2,    // record an implied writedown
};

// 1 when the block takes writedowns: it is not notional and it is a principal-paying block
// without NO_WRITEDOWN, or a block of an EXCHANGE (component) tranche.
int cm_block_takes_writedowns(const block *b);

// Writes at most *amount (and at most the balance) off the block in the mode; *amount is
// lowered by what the block took. Nothing for a block that takes no writedowns.
void cm_writedown_block(cmop deal, blkp b, double *amount, int32_t mode);

// Writes the block's whole balance off (mode CMO_WD_WRITE) when it is at least 0.0005.
void cm_writedown_block_to_0bal(cmop deal, blkp b);
