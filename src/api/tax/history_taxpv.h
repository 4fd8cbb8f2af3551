// Tax present values of the update history: each tranche with tax information keeps, in the
// period record saved with every history entry, its tax present value at that update, found by
// pricing the deal as it stood then.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Fills field 85 of the saved records of history entry `slot` (the update of `cdu_date`) for
// every tranche with blocks and tax information: the deal is opened again at the update's pay
// date, run at its pricing speeds, and each such tranche priced at its issue yield; the full
// amount is its present value. Nothing is done when one of those tranches already holds a
// positive value for the entry, or when none has a saved record for it.
void cm_calc_missing_cdu_taxpv(cmop deal, int32_t cdu_date, int32_t slot);
