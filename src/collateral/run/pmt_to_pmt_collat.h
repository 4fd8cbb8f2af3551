// One collateral period of all pools of a deal in payment-by-payment mode: the groups' cells of
// the period are cleared, every pool produces the period and posts it, and the group tree's
// totals of the period are built.
#pragma once

#include "deal/record/deal.h"

// Runs the deal's current collateral period (clock.collatper).
void cm_pmt_to_pmt_collat_cf(cmop deal);
