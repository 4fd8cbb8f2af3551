// The SAMEAS pay action: a one-block tranche of this deal pays what a tranche of a child deal
// pays in the corresponding child period. The child is run as far as the period needs, its
// tranche record for that period is read from its store and taken over by the block.
#pragma once

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_SAMEAS_NOT_PARSED[];     // "For deal %.200s asset %s is not parsed ..."
extern const char CMO_MSG_SAMEAS_INTERNAL[];       // "For deal %.200s INTERNAL ERROR with ..."
extern const char CMO_MSG_SAMEAS_CDU_NOT_FOUND[];  // "%ld CDU for Deal %.200s not found"
extern const char CMO_MSG_SAMEAS_FIRST_INTEREST[]; // "For deal %.200s first period interest ..."

// SAMEAS (from_thread 0 from the dispatcher). Nothing happens without a child-deal reference
// (none is kept in open mode 1 or for a redeemed deal) or once the paid tranche is paid down; a
// child deal that was not parsed is a fatal error. In a closing-case run the child's update
// file for the period must be there. The child runs as a time series when it has not reached
// the period, and the block takes over the child tranche's record of the child period.
void sameas_pay(cmop deal, const prp *clause, int32_t from_thread);
