// The period loop's request for the current collateral period.
//
// get_collatper sets the deal's collateral period of the current period (curper - startper + 1)
// and makes it ready for use: the cash collateral records' cell of the period is cleared. The
// collateral of an ordinary run is projected for all periods before the loop starts; a deal in
// payment-to-payment mode advances its collateral here, one period at a time
// (collateral/run/pmt_to_pmt_collat.h). In a deal that tracks credit every group's loss,
// liquidation and default totals take the period's amounts (collateral/run/group_loss_accums.h),
// after an accumulated-loss override of the period before, when one is given, has replaced the
// loss total.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The collateral period of the deal's current period, also left in clock.collatper.
int32_t get_collatper(cmop deal);
