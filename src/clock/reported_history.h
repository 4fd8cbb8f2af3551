// The reported-history store of a tranche: what update files reported as paid to the tranche,
// per period of the deal clock (deal/items/tranche_id_records.h holds its entries). Each period
// has its regular entry and, chained behind it, additional entries for earlier payments of the
// same period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Gives the tranche its reported-history store, empty, when it has none, and one history entry
// per history month of the deal and one for its latest update (deal/items/blocks.h), keeping
// the entries it holds.
void cm_alloc_hist_pmts(cmop deal, trp t);

// Stores the six reported values (interest paid, principal paid, writedown, interest shortfall,
// coupon-cap shortfall, payment date) at the period. Without `additional` they become the
// period's regular entry. With it they are chained after the period's last entry, but only when
// their payment date is earlier than that entry's (a date of 0 or 8888888.0 counts as the
// tranche's coupon date of the period). A tranche without a store, or a period below 0, takes
// nothing.
void cm_fill_t_hist_vreported(cmop deal, trp t, int32_t period, const double values[6],
                              int additional);
