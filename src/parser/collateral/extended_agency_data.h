// Extended agency data of an agency pool line: the pool is looked up by its agency pool number
// in the agency pool data (through the top deal's pool-data connection), and what the data hold
// about it (loan-data values, loan attributes) is merged into the pool record.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The entry of the line checks: the lookup under the deal tree's thread lock, which an error
// inside gives back before it passes on.
void cm_pars_extended_agency_data(cmop deal, pool *pip);
// The lookup itself.
void cm_do_pars_extended_agency_data(cmop deal, pool *pip);
// The callback of the agency pool loop: `context` is the connection record, `found` the pool
// record the loop found (or NULL); its loan-data items join the target pool's extended list
// (copied, texts interned in the target's deal) and its second attribute list moves there.
// Returns 0.
int32_t cm_pars_poolinfo_fcn(void *context, void *ignored, pool *found);
