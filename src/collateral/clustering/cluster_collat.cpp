// The clustering driver.
#include "collateral/clustering/cluster_collat.h"

#include "collateral/clustering/cluster_handle_fill.h"
#include "collateral/clustering/cluster_pools.h"
#include "collateral/clustering/cluster_settings.h"
#include "collateral/clustering/init_group_info.h"
#include "collateral/clustering/plain_collat.h"
#include "collateral/clustering/start_remterms.h"
#include "collateral/clustering/wavg_pools.h"
#include "collateral/conversion/pool_to_block.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/asset_info_table.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

const char CM_MSG_BAD_CLUSTER_MODE[] = "CM_CLUSTER_COLLAT: bad cluster_mode";

namespace {

// All of the collateral stands for child deals: nothing to cluster.
bool exempt(cmop deal) { return deal->run.cmo_coll_has_cmo && !deal->coll.plain_collat; }

void cluster_pools(cmop deal, uint8_t recorded_mode) {
  cm_cluster_pools(deal);
  deal->grp.cmo_cluster_mode = recorded_mode;
}

// Mode 3 and 7: every pool of equal exact keys in one cluster. The counts of the deal's settings
// change for later clusterings too; the break vectors are only dropped (the caller owns them).
void cluster_exact(cmop deal) {
  OCMOMISC_CLUSTER *c = deal->cluster;
  c->cluster_ngrossrates = 1;
  c->cluster_nremterms = 1;
  c->cluster_nwalas = 1;
  c->cluster_nnetrates = 1;
  c->cluster_vgrossrates = nullptr;
  c->cluster_vremterms = nullptr;
  cluster_pools(deal, CM_CLUSTER_MODE_EXACT);
}

void dispatch(cmop deal, int32_t mode) {
  switch (mode) {
  case 0:
  case 1:
  case 4:
  case 5:
    // A plain deal would be marked for the optimised pool list of its runs.
    if (deal->alteropt && deal->alteropt->alto_optimize_allpool_cfspeed) cm_plain_collat_deal(deal);
    return;
  case CM_CLUSTER_MODE_AS_SET:
    if (!exempt(deal)) cluster_pools(deal, CM_CLUSTER_MODE_AS_SET);
    return;
  case CM_CLUSTER_MODE_EXACT:
  case CM_CLUSTER_MODE_EXACT_TOO:
    if (!exempt(deal)) cluster_exact(deal);
    return;
  case CM_CLUSTER_MODE_OPTIMAL:
    if (exempt(deal) || !cm_plain_collat_deal(deal)) return;
    cm_setup_optimal_clusterp(deal, deal->cluster);
    cluster_pools(deal, CM_CLUSTER_MODE_AS_SET);
    return;
  default:
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CM_MSG_BAD_CLUSTER_MODE);
    return;
  }
}

// The deal's weighted-average pool becomes the loan engine's input record of group 0.
void convert_total_pool(cmop deal) {
  group *g0 = cm_group_at(deal, 0);
  if (!g0) {
    cm_group_errdieno(deal, 0);
    return;
  }
  if (deal->clus.cmo_wavg_pip) cm_pi_to_mbs(deal, deal->clus.cmo_wavg_pip, &g0->run.gp_mb);
}

} // namespace

void cm_cluster_collat(cmop deal, int32_t mode, int32_t make_wavg) {
  // Collateral read as pre-computed averages is not clustered again (no pass-through deals are
  // exploded into a deal's collateral yet).
  const bool wanted = mode >= 0 && deal->grp.cmo_cluster_mode != CM_CLUSTER_MODE_EXACT_TOO;
  if (deal->cluster && deal->cluster->cluster_user_fcn) cm_cluster_fill_handle(deal);
  if (deal->loandata.n_req_loandata > 0) cm_set_req_loandata_clustering_flags(deal);
  if (make_wavg) cm_make_wavg_pips(deal, nullptr, nullptr);
  convert_total_pool(deal);
  if (wanted && deal->cluster) dispatch(deal, mode);
  cm_setup_start_collat_remterms(deal);
  cm_set_init_group_info(deal);
}
