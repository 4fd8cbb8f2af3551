// The once-per-run decision whether a cash-flow run of a deal uses worker threads or runs on
// the caller's thread alone.
#pragma once

#include "deal/record/deal.h"

// 1: run without threads; 0: use them. The first rule that applies decides: no control block,
// no thread count, an asset cash-flow override callback on the public handle (1 each); a count
// of 10000 or more (0); a count of exactly 1, or no child deal and no pool-worker copies (1);
// collateral groups that are not independent, or tranche records not kept for one tranche (0);
// else threads only for two or more live child-backed pools of the single-tranche groups.
int cm_thread_turn_off_thread(cmop deal);
