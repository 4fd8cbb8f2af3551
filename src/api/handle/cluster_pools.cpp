// ocmo_cluster_pools and ocmo_decluster_pools: regroup an opened deal's pools between runs and
// show the deal's new collateral in the handle.
#include "api/ocmo_cluster.h"

#include "api/foundation/entry_shell.h"
#include "api/handle/tranche_info.h"
#include "api/recorder/call_recorder.h"
#include "api/support/cluster_tree.h"
#include "clock/update_history.h"
#include "collateral/clustering/cluster_collat.h"
#include "collateral/clustering/cluster_settings.h"
#include "collateral/clustering/plain_collat.h"
#include "collateral/run/run_setup.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/dealrefs.h"

const char OCMO_MSG_CLUSTER_MODES[] =
    "OCMO_CLUSTER_POOLS: ACCEPTS ONLY OCMODEAL_SEASONED_WAVG OR OCMODEAL_SEASONED_CLUSTERS";
const char OCMO_MSG_DECLUSTER_NO_DETAILS[] =
    "OCMO_DECLUSTER_POOLS only works with ocmomisc_clusters_with_details set";

namespace {

// Clustering works on the collateral as parsed: a prepared or finished run is undone first.
void back_to_parsed_collateral(OCMO *h) {
  if (h->ocmo_run_stage > 1) cm_reset_collat_to_step_parse(h->ocmo_cmop);
}

// The handle shows the regrouped deal: its pools, tranche tables and collateral months (kept in
// the handle's cash-flow period count, as the opening does).
void refresh_handle(OCMO *h, pool *pools) {
  cmop deal = h->ocmo_cmop;
  h->ocmo_poolsp = pools;
  ocmo_fill_tranche_info(h, deal);
  h->ocmo_ncfper = cmo_setup_collat_cf(deal, 0);
  h->ocmo_wavg_poolsp = deal->clus.cmo_wavg_pip;
}

void cluster_work(OCMO *h, int32_t mode) {
  cmop deal = h->ocmo_cmop;
  if (mode == CM_CLUSTER_MODE_OPTIMAL) {
    if (!cm_plain_collat_deal(deal)) return;
    cm_setup_optimal_clusterp(deal, deal->cluster);
    mode = CM_CLUSTER_MODE_AS_SET;
  } else if (mode != CM_CLUSTER_MODE_AS_SET && mode != CM_CLUSTER_MODE_EXACT) {
    cm_errdief(deal, 0, "%s", OCMO_MSG_CLUSTER_MODES);
  }
  back_to_parsed_collateral(h);
  refresh_handle(h, cmoi_cluster_pools(deal, mode));
}

// Something to undo: the deal's pools, or (unless the top deal only is regrouped) those of the
// first child deal found clustered.
bool tree_clustered(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  if (cmoi_pools_clustered(deal)) return true;
  if (h->ocmo_cluster_toplevel_only) return false;
  for (const auto &ref : deal->coll.dealrefs)
    if (!ref->dr_inactive && ref->dr_child && cmoi_pools_clustered(ref->dr_child)) return true;
  return false;
}

void decluster_work(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  if (!tree_clustered(h)) return;
  back_to_parsed_collateral(h);
  if (!deal->cluster || !deal->cluster->cluster_with_details)
    cm_errdief(deal, 0, "%s", OCMO_MSG_DECLUSTER_NO_DETAILS);
  refresh_handle(h, cmoi_decluster_pools(deal));
}

} // namespace

extern "C" OCMO_API void ocmo_cluster_pools(OCMO *ocmop, int cluster_mode) {
  ocmo_entry(ocmop, "OCMO_CLUSTER_POOLS", [&] {
    const bool recorded = isr_recording_active(ocmop);
    if (recorded) {
      isr_record_step_settings(ocmop, ISR_CALL_CLUSTER_POOLS, ISR_DEST_SET, nullptr);
      isr_record_call(ocmop, ISR_CALL_CLUSTER_POOLS, static_cast<void *>(ocmop), cluster_mode);
    }
    if (!ocmop->ocmo_outsrc) cluster_work(ocmop, cluster_mode);
    if (recorded) isr_record_end_call(ocmop, ISR_CALL_CLUSTER_POOLS);
  });
}

extern "C" OCMO_API void ocmo_decluster_pools(OCMO *ocmop) {
  ocmo_entry(ocmop, "OCMO_DECLUSTER_POOLS", [&] {
    const bool recorded = isr_recording_active(ocmop);
    if (recorded) isr_record_call(ocmop, ISR_CALL_DECLUSTER_POOLS, static_cast<void *>(ocmop));
    if (!ocmop->ocmo_outsrc) decluster_work(ocmop);
    if (recorded) isr_record_end_call(ocmop, ISR_CALL_DECLUSTER_POOLS);
  });
}
