// The cluster record of a pool (see deal/items/pool_cluster.h).
#include "deal/items/pool_cluster.h"

#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"

pi_cluster *cm_pi_cluster_of(cmop deal, pool *pip) {
  if (!pip->pi_clusterp) pip->pi_clusterp = cmo_alloc_record<pi_cluster>(deal);
  return pip->pi_clusterp;
}

void cm_release_picluster_userdata(pi_cluster *c) {
  // The caller registered the function with the cluster settings under the plain callback type;
  // it takes the data word and a code (0: release).
  if (c->picl_user_data && c->picl_user_free)
    reinterpret_cast<void (*)(void *, int32_t)>(c->picl_user_free)(c->picl_user_data, 0);
  c->picl_user_data = nullptr;
  c->picl_user_free = nullptr;
}

void cm_free_pi_clusterp(cmop deal, pi_cluster *&slot) {
  if (!slot) return;
  while (pool *m = slot->picl_members) {
    slot->picl_members = m->pi_next;
    cm_free_pip(deal, m);
  }
  cm_release_picluster_userdata(slot);
  cmo_free_record(deal, slot);
}
