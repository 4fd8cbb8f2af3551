// The ARM keys of the clustering of a deal's pools (collateral/clustering/cluster_pools.h), for
// a deal with ARM pools: with cluster_arm_reset_detail, first the first step's index look-back
// (the days by which the index date precedes the pay date, 0 for a pool without steps). Then for
// each step position i from the first up to the most further steps any pool has (at least one
// further position), the step's index number, its months to the next rate reset (with
// cluster_arm_reset_detail), its rate-reset period, months to the next payment reset and
// payment-reset period (each -999 for a lone first step without an index), its index kind and
// negam limit action, its margin (by count, with cluster_narmmargins above 1) and, for later
// steps, its start month; a position the pool's chain does not reach keys as -i (margins
// -100 i). Then whether the pool's current payment is positive. (The step-up mark of the first
// step is keyed with the servicing records.)
#pragma once

#include <cstdint>

#include "collateral/clustering/arm_steps.h"
#include "deal/items/pools.h"

// The number of steps after the first.
int32_t cm_cluster_further_arm_steps(const pool *pip);
// The reset-detail key: the first step's index look-back, 0 without steps.
int32_t cm_cluster_arm_reset_detail_key(const pool *pip);
