// The run-time side of the waterfall report: the from-amount of an action, which the pay
// actions, the rule interpreter and the credit payout compute before paying and keep, per
// period, as the largest seen in the period's from-balance entry. The action records and
// tables themselves are in deal/items/waterfall_records.h.
#pragma once

#include "deal/items/waterfall_records.h"
#include "deal/record/deal.h"

// The action's from-amount of the current period, by the kind of its from list's first item:
// sub-accounts the smallest current value; class ledgers the sum of the classes' cash of the
// period; credit enhancements the sum of what each can pay now; group collection accounts the
// sum of the groups' cash (group 0 the deal's collection cash of the period). 0.0 without a
// from list or for another kind.
double cm_calc_wtra_from_list(cmop deal, const wtrap *action);

// The current period's entry of one of an action's per-period vectors (its amounts or its
// from-balances): index curper - start period + 1; NULL without the vector or before the start.
double *cm_wtr_period_entry(cmop deal, double *vector);

// Keeps the action's from-amount of the current period in its from-balance entry when it is
// larger than the one there (nothing without the action, its from-balance vector or the entry).
void cm_note_wtra_from_bal(cmop deal, const wtrap *action);

// Adds the amount to the current period's entry of the action's amount vector, when the action
// (may be NULL) has one.
void cm_add_wtr_amount(cmop deal, const wtrap *action, double amount);
