// The prepayment-penalty part of a pool cluster. While the deal builds its weighted-average
// pools, or when the cluster settings ask for penalty detail (cluster_prepaypenalty), the
// accumulator keeps a copy of the first member's penalty schedule (`pcl_ymp`), and the
// representative gets a copy of that.
//
// Not built yet, each stopping with "<feature> for deal <name> is not supported yet": penalty
// formulas (YM_FORMULA, PREPAY_LOCKOUT_WHEN, PREPAY_LIMIT) of a member, whose copy needs the
// formula copy of the expression layer, and the balance-weighted penalty schedules of a
// clustering without penalty detail.
#pragma once

#include "collateral/clustering/pool_accumulator.h"

// Adds the member's penalty record.
void cm_cluster_accum_ym(cmop deal, const pool *pip, pclp acc);
// Gives the representative a copy of the kept record.
void cm_cluster_waccum_ym(cmop deal, const pcl *acc, pool *rep);
// A copy of the record with its restriction and percentage vectors (a shared zero vector stays
// shared); NULL when the allocation fails and the context returns. The run's yield-maintenance
// record is not copied: the conversion makes the copy's own.
ymp *cm_cpymalloc_ym(cmop deal, const ymp *from);
