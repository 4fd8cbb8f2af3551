// Clustering and declustering a deal tree (see cluster_tree.h).
#include "api/support/cluster_tree.h"

#include <set>

#include "api/handle/rump_handles.h"
#include "collateral/clustering/cluster_collat.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/dealrefs.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_record.h"
#include "deal/threads/thread_access.h"
#include "parser/derivation/subset_membership.h"

const char CMOI_MSG_DECLUSTER_NO_DETAILS[] =
    "CMO_DECLUSTER_POOLS only works with ocmomisc_clusters_with_details set";

namespace {

// The alternate-options bit that asks for the subset-group memberships of the pools to be
// worked out again when they are clustered.
constexpr int32_t kRedoSubsetGroupsBit = 8;

using deal_set = std::set<const cmo *>;

bool toplevel_only(cmop deal) {
  const OCMO *h = cm_thread_get_matriarch_cmop(deal)->ocmop;
  return h && h->ocmo_cluster_toplevel_only;
}

// The child deals a deal's references link, in list order; worker copies and references a
// worker took away do not count.
template <class F> void for_each_child(cmop deal, F &&visit) {
  for (const auto &ref : deal->coll.dealrefs) {
    cmop child = ref->dr_child;
    if (ref->dr_inactive || !child || child->th.worker_parent) continue;
    visit(child);
  }
}

// A child shows its pools through a reduced handle of its own; one still carrying its parent's
// handle has none to refresh.
void refresh_child_handle(cmop child) {
  if (child->ocmop && child->parent && child->ocmop == child->parent->ocmop) return;
  cmoi_fill_rump_ocmop(child, CMOI_FILL_RUMP_POOLS);
}

// Each pool joins again the subset groups of its own group whose formula it meets now; the
// groups' parse-time totals already hold the pools and are left alone.
void redo_subset_groups(cmop deal) {
  if (!deal->grp.cmo_nsubset_groups || !deal->alteropt ||
      !(deal->alteropt->alto_ignore_descriptive_info & kRedoSubsetGroupsBit))
    return;
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    group *own = cm_resolve_groupno(deal, p->pi_groupno);
    if (!own) return;
    cmo_setup_pip_subset_groups(deal, own, p, 0, 1);
  }
}

void cluster_tree(cmop deal, int32_t mode, bool top_only, deal_set &done) {
  if (!done.insert(deal).second) return;
  if (!top_only)
    for_each_child(deal, [&](cmop child) {
      cluster_tree(child, mode, top_only, done);
      refresh_child_handle(child);
    });
  redo_subset_groups(deal);
  cm_cluster_collat(deal, mode, 1);
}

// Relinks the deal's list with every cluster replaced by its members. Items are put in front
// one by one, so the list comes out reversed while each member chain keeps its own order.
void restore_members(cmop deal) {
  pool *fresh = nullptr;
  int32_t count = 0;
  pool *next = nullptr;
  for (pool *p = deal->run.pools; p; p = next) {
    next = p->pi_next;
    pi_cluster *c = p->pi_clusterp;
    if (!c || !c->picl_members) {
      p->pi_next = fresh;
      fresh = p;
      ++count;
      continue;
    }
    pool *first = c->picl_members;
    pool *last = first;
    for (++count; last->pi_next; last = last->pi_next) ++count;
    last->pi_next = fresh;
    fresh = first;
    c->picl_members = nullptr;
    pool *gone = p;
    cm_free_pip(deal, gone);
  }
  deal->v_picmop.reset();
  deal->run.pools = fresh;
  deal->clus.n_pools = count;
  deal->grp.cmo_cluster_mode = 0;
}

// Each deal once; `visiting` holds the deals whose visit is in progress, so a reference back up
// the tree is passed over too. Returns the deal's list, or NULL for a deal passed over.
pool *decluster_tree(cmop deal, bool top_only, deal_set &seen) {
  if (!seen.insert(deal).second) return nullptr;
  if (!deal->cluster || !deal->cluster->cluster_with_details) {
    cm_errdief(deal, 0, "%s", CMOI_MSG_DECLUSTER_NO_DETAILS);
    return nullptr;
  }
  if (!top_only)
    for_each_child(deal, [&](cmop child) {
      if (cmoi_pools_clustered(child) && decluster_tree(child, top_only, seen))
        refresh_child_handle(child);
    });
  if (cmoi_pools_clustered(deal)) restore_members(deal);
  return deal->run.pools;
}

} // namespace

bool cmoi_pools_clustered(const cmo *deal) {
  const uint8_t mode = deal->grp.cmo_cluster_mode;
  return mode == CM_CLUSTER_MODE_AS_SET || mode == CM_CLUSTER_MODE_EXACT;
}

pool *cmoi_cluster_pools(cmop deal, int32_t cluster_mode) {
  deal_set done;
  cluster_tree(deal, cluster_mode, toplevel_only(deal), done);
  return deal->run.pools;
}

pool *cmoi_decluster_pools(cmop deal) {
  deal_set seen;
  return decluster_tree(deal, toplevel_only(deal), seen);
}
