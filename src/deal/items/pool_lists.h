// Freeing the deal's lists of pools: the pool list of the collateral sections, the loans set
// aside for their main promissory notes, and the reinvestment pools with their vector.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Frees every pool of the list from `first` on and nulls the slot.
void cm_free_pool_list(cmop deal, pool *&first);
// Frees the reinvestment vector with its pools and sets the reinvestment count to 0.
void cm_free_vpips_reinv_collat(cmop deal);
// Frees the deal's pool list, then its set-aside loans with their notes, and its reinvestment
// pools (teardown).
void cm_free_collat_pools(cmop deal);
