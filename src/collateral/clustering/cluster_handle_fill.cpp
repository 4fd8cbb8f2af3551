// The refresh of a deal's public handle for the cluster user callback (see
// collateral/clustering/cluster_handle_fill.h).
#include "collateral/clustering/cluster_handle_fill.h"

#include <atomic>

#include "collateral/clustering/cluster_unbuilt.h"

namespace {

// Installed once by the interface layer and read by every clustering thread afterwards.
std::atomic<cm_cluster_handle_fill_fn> g_fill{nullptr};

} // namespace

void cm_set_cluster_handle_fill(cm_cluster_handle_fill_fn fill) { g_fill.store(fill); }

void cm_cluster_fill_handle(cmop deal) {
  if (cm_cluster_handle_fill_fn fill = g_fill.load()) {
    fill(deal, CM_CLUSTER_HANDLE_FILL_KIND);
    return;
  }
  cm_cluster_unbuilt(deal, "cmoi_fill_rump_ocmop");
}
