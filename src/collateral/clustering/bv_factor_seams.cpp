// The bond-value factors' seam (see collateral/clustering/bv_factor_seams.h).
#include "collateral/clustering/bv_factor_seams.h"

#include "collateral/clustering/cluster_unbuilt.h"

void cmo_calc_bv_factors(cmop deal, pool *, int32_t) {
  cm_cluster_unbuilt(deal, "cmo_calc_bv_factors");
}
