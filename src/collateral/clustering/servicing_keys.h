// The servicing-record part of the clustering of a deal's pools
// (collateral/clustering/cluster_pools.h): which pools with a servicing record can be clustered,
// and their keys.
//
// A pool stays out of clustering when its record links it to related pools (a first link is
// allowed for a term loan), or carries one of the marks that keep a loan apart: a recomputed
// scheduled cash flow, CLUSTER_INDEPENDENT, payment frequencies or conventions that change by
// stage, or an averaged record.
//
// Keys: whether the pool has a record that a servicing keyword set (a record made only by the
// seasoning counts as none), its NON_PERFORMING value, and, for amortisation type 11
// (CONSTANT_PMT), whether its amortisation record says NO_NEGAM (-1 for other pools); with
// SCHEDULE AMORT vectors, their length.
//
// Not built yet, each stopping the pool with "cm_cluster_pools of pools with <what> for deal
// <name> is not supported yet": the servicing features whose sums or keys do not exist yet
// (cm_cluster_serv_unbuilt names each).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// What of the pool's servicing record the clustering cannot key or carry yet, or NULL.
const char *cm_cluster_serv_unbuilt(const pool *pip);
// False when the pool's servicing record keeps it out of clustering.
bool cm_cluster_serv_clusterable(const pool *pip);

int32_t cm_cluster_serv_presence_key(const pool *pip);
int32_t cm_cluster_serv_nonperforming_key(const pool *pip);
int32_t cm_cluster_constant_pmt_key(const pool *pip);
int32_t cm_cluster_amort_sched_key(const pool *pip);
