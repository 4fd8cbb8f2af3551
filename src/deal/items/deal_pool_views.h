// The deal's views of its pool list that are made from the list and must go when the list
// changes hands: the deal's weighted-average pool and its vector of child-backed pools.
#pragma once

#include "deal/record/deal.h"

// Frees the deal's weighted-average pool unless the pool list's first record or group 0's
// weighted-average pool is it (those have owners of their own); the field is nulled either way.
void cm_free_wavg_mpip(cmop deal);
// Drops the vector of child-backed pools (not the pools); it is built again on next use.
void cm_free_v_picmop(cmop deal);
