// The collateral conversion: a pool record (one collateral line: a pool, a loan or a bond)
// becomes the input block of the loan cash-flow calculator just before it is projected.
#pragma once

#include "deal/items/amort_info.h"
#include "deal/record/deal.h"

struct mb;
struct pool;

extern const char CMO_MSG_BOND_NO_FREQ[]; // "PI_TO_MBS: bond has 0 freq"

// Fills `block` from the pool record `pip` for a projection in the deal's current run, and
// installs or clears the block's per-period callback. Every field it writes is rewritten on
// each call. Errors are raised on the deal.
void cm_pi_to_mbs(cmop deal, pool *pip, mb *block);
