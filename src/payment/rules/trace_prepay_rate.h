// The prepayment rate that trace lines of the rules show: the rate of the current collateral
// period in the pool run's assumptions.
#pragma once

#include "deal/record/deal.h"

// The current prepayment rate of the deal's pool run (the pool memory block of the worker thread
// the deal is bound to, else the deal's): its single speed when the block has no per-period
// prepayment vector; else, with n the vector's last index and k the block's period offset, the
// entry at k + collatper (entry 1 when that is below 1) while collatper is not beyond n - k (n
// itself when n is below 1), and the last entry after that. 0 without a pool memory block.
double dbg_cur_preprate(cmop deal);
