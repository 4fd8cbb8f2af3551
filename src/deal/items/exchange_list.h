// The deal's list of exchange records (`deal->pseudo.cmo_exchange_list`, in order of
// declaration): appending a new record and releasing the list with the deal. The exchange a
// COMBINE_CLASSES class stands for belongs to its class, not to this list.
#pragma once

#include "deal/items/exchanges.h"
#include "deal/record/deal.h"

// A new empty record at the tail of the deal's list; NULL when the allocation error comes back.
cmo_exchange *cm_append_exchange(cmop deal);
// Releases the records of the deal's list and empties it.
void cm_free_exchange_list(cmop deal);
