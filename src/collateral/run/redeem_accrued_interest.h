// The interest a whole-loan pool has accrued, and not yet paid, when it is redeemed between two
// of its pay dates: what the buyer pays on top of the pool's price.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// Interest accrued on the pool up to `date` (yyyymmdd) for collateral period `p`. 0 unless the
// deal is a whole-loan deal and the run has a work record that accrues: the pool's own, else
// the one in the calling thread's pool block (a whole run keeps it there).
// Without POOL_TO_COLL_SHIFT it is the work record's accrued interest; a whole run, whose work
// record stands at its last period, raises "... is not supported yet" for a loan paying less
// often than monthly. With it, a private copy of the pool's block and work record is run one
// period (two when the date lies in the accrual period after period p) and the accrual
// period's interest is taken for the days from its start to the date, plus the interest left
// unpaid before it; a whole run, whose block has run past those periods already, reads them
// from the block instead, from the pool period that falls into collateral period p. A copy
// that cannot be made gives 0.
double cm_compute_redeem_with_accruedint(cmop deal, pool *pip, int32_t p, int32_t date);
