// The collateral members of the evaluator callbacks: LOAN, POOL, ASSET and COLL among the
// general functions, and CURMONTH read in a collateral expression (the loan's own month).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// For a general-family member at position `pos` handled here: true with its value in *out.
bool cm_collateral_fcn_value(void *cbarg, cmop deal, int32_t pos, const double *args,
                             int32_t nargs, double *out);
// For CURMONTH while the deal has a current pool record: true with the loan month in *out.
bool cm_collateral_symbol_value(void *cbarg, cmop deal, int32_t symno, double *out);
