// Whether a deal's collateral is plain enough for optimal clustering (`cm_plain_collat_deal`):
// 1 when it is, else 0.
//
// The tests built so far are those that block: asset types declared, no ordinary pool lines, an
// asset-parse override on the top deal, gross collateral rates in the formulas, ARM or servicing
// records, reinvestment pools, and pools whose amortisation schedule is not acceptable, that
// carry prepayment penalties or are component loans. A deal that passes all of them stops with
// "Optimal clustering of collateral without servicing records for deal <name> is not supported
// yet": the tests of bond-value factors, agency-pool deals, REPAY_SPEED, LOANVAL variables, the
// setting-derived flag and the pools' further feature bytes are not built.
#pragma once

#include "deal/record/deal.h"

int cm_plain_collat_deal(cmop deal);
