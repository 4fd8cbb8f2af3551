// The cluster user callback (see collateral/clustering/cluster_user_calls.h).
#include "collateral/clustering/cluster_user_calls.h"

#include "deal/errors/user_callback.h"

// Hands one pool to the settings' callback. The release function goes into the accumulator first,
// so it already stands beside the data word if the callback stores data and then raises an error.
void cm_cluster_user_call(cmop deal, pool *pip, double w, pclp acc) {
  const OCMOMISC_CLUSTER *s = deal->cluster;
  if (!s || !s->cluster_user_fcn) return;
  acc->pcl_user_free = s->cluster_user_free_fcn;
  const auto fcn = reinterpret_cast<cm_cluster_user_fcn_t>(s->cluster_user_fcn);
  cm_call_user_callback(deal, [&] { fcn(deal->ocmop, pip, 0, w, &acc->pcl_user_data); });
}
