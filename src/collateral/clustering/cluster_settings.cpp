// The optimal cluster settings.
#include "collateral/clustering/cluster_settings.h"

// Writes fixed counts and flags into the caller's record and nulls both break vectors, without
// reading the deal or allocating anything.
void cm_setup_optimal_clusterp(cmop, OCMOMISC_CLUSTER *c) {
  c->cluster_ngrossrates = 1;
  c->cluster_nremterms = 1;
  c->cluster_nwalas = CM_OPTIMAL_CLUSTER_COUNT;
  c->cluster_nnetrates = CM_OPTIMAL_CLUSTER_COUNT;
  c->cluster_pct_detail = 1;
  c->cluster_with_amort_sched = 1;
  c->cluster_vgrossrates = nullptr;
  c->cluster_vremterms = nullptr;
}
