/* Regrouping the pools of an opened deal between runs: clustering alike pools into
 * balance-weighted representative pools, and bringing the clustered pools back. */
#ifndef OCMO_CLUSTER_H
#define OCMO_CLUSTER_H

#include "ocmo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Clusters the pools of the deal (and of its child deals unless ocmo_cluster_toplevel_only is
 * set): 2 by the deal's cluster settings, 3 one pool per combination of the exact keys, 6
 * optimal clustering when the collateral is plain enough (otherwise nothing is done). A run
 * made before is undone first: the collateral goes back to its state after parsing. */
OCMO_API void ocmo_cluster_pools(OCMO *handle, int cluster_mode);

/* Puts back the pools that a clustering replaced. Needs cluster_with_details in the deal's
 * cluster settings; a deal whose pools are not clustered is left as it is. */
OCMO_API void ocmo_decluster_pools(OCMO *handle);

#ifdef __cplusplus
}
#endif

#endif /* OCMO_CLUSTER_H */
