// The currency checks of the collateral group tree: a subset group's currency is that of every
// ground group under it, and cash flows collected from a group into its parent in another
// currency need an exchange rate for the pair in the deal.
#pragma once

#include "deal/record/deal.h"

struct group;

extern const char CMO_MSG_SUBSET_CURRENCY[];  // "SUBSET %s and GROUND %s must have same ..."
extern const char CMO_MSG_CURRENCY_COLLECT[]; // "CURR_EXCHANGE_RATE [%s,%s] required to collect ..."

// Every ground group under the subset group `g` has its currency.
void cm_check_subset_group_currency(cmop deal, const group *g);
// The reset and collect steps of the tree walk that checks the exchange rates.
void cm_resetg_currency_qa(cmop deal, group *g);
void cm_collectg_currency_qa(cmop deal, group *parent, group *child);
