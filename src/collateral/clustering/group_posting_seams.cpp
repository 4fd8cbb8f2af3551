// The seams of the period-0 posting (see collateral/clustering/group_posting_seams.h).
#include "collateral/clustering/group_posting_seams.h"

#include "collateral/clustering/cluster_unbuilt.h"

// Neither function posts or clears anything: each raises the not-supported error under its own
// name, and the arguments besides the deal stay unnamed and unread.
void cm_cleanup_grp(cmop deal, int32_t, int32_t) { cm_cluster_unbuilt(deal, "cm_cleanup_grp"); }

void cm_pool_to_coll_1per(cmop deal, int32_t, pool *, mb *, mb *, int32_t, int32_t, int32_t,
                          int32_t, int32_t) {
  cm_cluster_unbuilt(deal, "cm_pool_to_coll_1per");
}
