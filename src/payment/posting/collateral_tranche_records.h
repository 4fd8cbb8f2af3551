// The period flows and record fields of collateral tranches: a collateral tranche shows the
// collateral group of its first block as if it were a bond.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// The group's principal, interest and balance as the tranche's, its active periods (kept open
// into the next period while the group holds a balance, the run goes on and `collat_paiddown`
// is clear), the record fields of a `written` tranche from the group's collateral queries and
// the cash flow.
void cm_collat_tranche_period(cmop deal, trp tranche, int32_t collat_paiddown, int32_t written,
                              double *cashflow);

