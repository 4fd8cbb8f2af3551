// The prepayment-penalty part of a pool cluster. While the deal builds its weighted-average
// pools, or when the cluster settings ask for penalty detail (cluster_prepaypenalty), the
// accumulator keeps a copy of the first member's penalty schedule (`pcl_ymp`), and the
// representative gets a copy of that.
//
// Without detail, a schedule still running at the member's age is summed when its penalty type
// from the age on (ym_vecttype) is one plain type: a percentage (4), a percentage of the
// original balance (5) or yield maintenance (8). The sums run from the member's age: a
// percentage adds its value x w, yield maintenance adds w for each period it applies. The
// representative's schedule starts at its own age: its periods up to that age take the first
// sum, the later ones the sums that follow, each over the cluster's balance (yield maintenance:
// 1 up to the age, then the share of the balance it applies to); every period has the summed
// type, and the schedule is free from its last period. A running schedule of another type keeps
// a copy of the first such member's; so does a run-out schedule that a further formula
// (PREPAY_LOCKOUT_WHEN, PREPAY_LIMIT) keeps in force. The formulas go with the copies (shared).
// A YM_FORMULA that clustering averages (collateral/clustering/clusterable_expr.h) adds its
// values x w, and the representative's formula is rewritten from those sums over W.
#pragma once

#include "collateral/clustering/pool_accumulator.h"

// Adds the member's penalty record with its balance weight w.
void cm_cluster_accum_ym(cmop deal, const pool *pip, double w, pclp acc);
// Gives the representative its penalty record from what the accumulator kept; nothing when the
// cluster's balance W is 0.
void cm_cluster_waccum_ym(cmop deal, const pcl *acc, double W, pool *rep);
// A copy of the record with its restriction and percentage vectors (a shared zero vector stays
// shared), or without them (no periods); NULL when the allocation fails and the context
// returns. The run's yield-maintenance record is not copied: the conversion makes the copy's own.
ymp *cm_cpymalloc_ym(cmop deal, const ymp *from, bool with_vectors = true);
