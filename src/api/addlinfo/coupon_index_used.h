// The index value a floating tranche's coupon uses at a date (OCMOADDLINFO_TR_COUPON_INDEX_USED):
// the first floating block of the tranche is put at the date on the deal clock, its stage in
// force there made current, and the index looked up as its coupon would look it up.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

// Code 178: `retval_dbl` the index value, `retval_long` the date it is taken at, `retval_int`
// the index number; the result fields stay unset (NA) when the tranche has no floating block,
// the date falls in the block's fixed first period, or the index is none or undefined. The deal
// clock (date, period, index need dates) and the block's current stage are as before on every
// way out.
int cm_addlinfo_coupon_index_used(cmop deal, OCMO_ADDL_INFO *info, int32_t no);
