// The cash flows of note groups: a group whose collateral are promissory notes that back the
// deal's own tranches (a fully associated PNOTE, PNOTE_MAIN or PNOTE_TRUST group) holds, in every
// period, what those tranches were paid. At the end of each period the group's cells of the
// period are built again from the tranches' stored period records, one note pool per tranche,
// so that what reads the group after the rules (credit support, reports, the next period's
// formulas) sees the notes as the tranches paid them; a caller's pool cash-flow hook sees each
// note's period as well.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct mb;
struct tranche;

// Rebuilds the current collateral period of every note group from its tranches (in collateral
// period 1 also period 0, the tranches' balances at settlement), the group's loss totals kept
// in step; credit support is then computed again. With the caller's pool cash-flow hook
// installed (on the deal and its top deal), each note's current period is handed to it from
// the work block, as pool number 0, once per tranche (by the group the tranche carries the
// number of) and not for a note that stands in the collateral list.
void cm_update_pnote_group_cfs(cmop deal);

// Fills collateral period collatper - k of the block from the tranche's stored record of period
// curper - k, as a pool period: that period is cleared first; period 0 takes the balance alone,
// a later period the principal, interest, cash flow, balance and the amounts beside them (and
// the previous record's balance into the period before). With a coupon vector, the period's
// coupon is its interest over the previous balance, in percent a year.
void cm_create_pool_mb_cf_from_trp(cmop deal, mb *block, const tranche *t, int32_t k);
