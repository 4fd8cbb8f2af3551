// The group key of the clustering of a deal's pools (collateral/clustering/cluster_pools.h): one
// integer that tells pools apart by their group and by the subset groups that hold them, so
// that a cluster never mixes pools that different subset groups would count.
//
// With N the deal's highest group number, the subset groups of the pool's list (XRS bands and
// WACIO strips left out: they split a pool's interest, not its pools) are read as the digits of
// a number in base N + 1, and the key is the pool's group + that number x (N + 1). A pool
// whose memberships are not worked out yet is put into its subset groups first; a list made
// only for the key is released again.
//
// A key that does not fit in 32 bits (more subset groups than the base allows) is not
// supported yet ("Group keys of pools in that many subset groups").
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

int32_t cm_cluster_groupno(cmop deal, pool *pip);
