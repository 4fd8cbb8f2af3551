// Clustering and declustering a whole deal tree: the deal and, unless the top deal's handle asks
// for its own pools only (`ocmo_cluster_toplevel_only`), every child deal it references. Each
// deal of the tree is worked on once per call, however many parents reference it; a child's
// reduced handle shows its new pool list afterwards.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMOI_MSG_DECLUSTER_NO_DETAILS[]; // "CMO_DECLUSTER_POOLS only works with ..."

// Clusters the tree's pools with the cluster mode (children first); a deal with subset groups
// that asks for its memberships to be worked out again has them recomputed pool by pool first.
// Returns the deal's pool list.
pool *cmoi_cluster_pools(cmop deal, int32_t cluster_mode);
// Puts the member pools of every cluster back in place of the cluster, in the deals of the tree
// whose pools are clustered (cluster mode 2 or 3). A deal whose settings kept no cluster details
// is refused before its list is touched. Returns the deal's pool list.
pool *cmoi_decluster_pools(cmop deal);

// Whether the deal's pools are clustered now (cluster mode 2 or 3).
bool cmoi_pools_clustered(const cmo *deal);
