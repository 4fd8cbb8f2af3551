// ocmo_cluster_pools and ocmo_decluster_pools on PLAINDEAL (two fixed-rate loans, L1 and L2,
// 6e6 and 4e6): clustering into one representative pool and back, the refused modes, the
// declustering that needs cluster details and the one that has nothing to undo, the undoing of
// a run before the pools change; on a re-securitisation, the child deal regrouped with its
// parent or left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/handle/reremic_pair.h"
#include "api/handle/plain_runs.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_cluster.h"
#include "api/ocmo_speeds.h"
#include "api/support/cluster_tree.h"
#include "collateral/clustering/cluster_collat.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"
#include "support/temp_dir.h"

namespace {

// The deal's pools by name, in list order.
std::vector<std::string> pool_names(const OCMO *h) {
  std::vector<std::string> names;
  for (const pool *p = h->ocmo_cmop->run.pools; p; p = p->pi_next) names.emplace_back(p->pi_pnum);
  return names;
}

double total_balance(const OCMO *h) {
  double sum = 0.0;
  for (const pool *p = h->ocmo_cmop->run.pools; p; p = p->pi_next) sum += p->pi_curbal;
  return sum;
}

// Settings that put all pools of a group in one cluster: one band of each key.
void one_cluster(OCMOMISC_CLUSTER &c, int32_t with_details) {
  c.cluster_ngrossrates = 1;
  c.cluster_nremterms = 1;
  c.cluster_nwalas = 1;
  c.cluster_nnetrates = 1;
  c.cluster_with_details = with_details;
}

// Opens PLAINDEAL after the cluster settings are given; the open itself does not cluster.
struct Opened : OpenedDeal {
  explicit Opened(int32_t with_details) : OpenedDeal("PLAINDEAL") {
    cmop deal = h ? h->ocmo_cmop : nullptr;
    if (!deal || !deal->cluster) return;
    one_cluster(*deal->cluster, with_details);
  }
};

TEST(ClusterPools, ClustersIntoOnePoolAndBack) {
  Opened t(1);
  ASSERT_NE(t.h, nullptr);
  ASSERT_NE(t.deal()->cluster, nullptr);
  const std::vector<std::string> before = pool_names(t.h);
  ASSERT_EQ(before, (std::vector<std::string>{"L1", "L2"}));

  ocmo_cluster_pools(t.h, CM_CLUSTER_MODE_AS_SET);
  ASSERT_EQ(t.last_error(), "");
  ASSERT_EQ(pool_names(t.h).size(), 1U);
  EXPECT_DOUBLE_EQ(total_balance(t.h), 10000000.0);
  EXPECT_EQ(t.deal()->grp.cmo_cluster_mode, CM_CLUSTER_MODE_AS_SET);
  EXPECT_EQ(t.h->ocmo_poolsp, t.deal()->run.pools); // the handle shows the new list

  ocmo_decluster_pools(t.h);
  ASSERT_EQ(t.last_error(), "");
  // The cluster's member chain (newest member first) comes back as one block in its own order.
  EXPECT_EQ(pool_names(t.h), (std::vector<std::string>{"L2", "L1"}));
  EXPECT_DOUBLE_EQ(total_balance(t.h), 10000000.0);
  EXPECT_EQ(t.deal()->grp.cmo_cluster_mode, 0);
  EXPECT_EQ(t.deal()->clus.n_pools, 2);
  EXPECT_EQ(t.h->ocmo_poolsp, t.deal()->run.pools);
}

std::vector<double> run_records(OpenedDeal &t) {
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(t.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(t.h->ocmo_run_stage, 4) << t.last_error();
  return stored_records(t.deal());
}

// Declustered pools run as if they had never been clustered: the run's horizon and every
// tranche record follow the members, not the cluster's averages (only the order of the pools,
// and so of their sums, differs).
TEST(ClusterPools, DeclusteredPoolsRunAsNeverClustered) {
  Opened plain(1);
  ASSERT_NE(plain.h, nullptr);
  const std::vector<double> expected = run_records(plain);
  Opened t(1);
  ASSERT_NE(t.h, nullptr);
  ocmo_cluster_pools(t.h, CM_CLUSTER_MODE_AS_SET);
  ocmo_decluster_pools(t.h);
  ASSERT_EQ(t.last_error(), "");
  const std::vector<double> got = run_records(t);
  ASSERT_EQ(got.size(), expected.size());
  ASSERT_GT(largest_balance(got), 0.0);
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_NEAR(got[i], expected[i], 1e-6 * (1.0 + std::fabs(expected[i]))) << "field " << i;
}

// A run made before the call is undone first: the deal's pools are clustered as parsed and
// the next run works on the clustered pools.
TEST(ClusterPools, AfterARunTheCollateralIsClusteredAsParsed) {
  Opened t(1);
  ASSERT_NE(t.h, nullptr);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(t.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(t.h->ocmo_run_stage, 4) << t.last_error();
  ocmo_cluster_pools(t.h, CM_CLUSTER_MODE_EXACT);
  ASSERT_EQ(t.last_error(), "");
  EXPECT_DOUBLE_EQ(total_balance(t.h), 10000000.0);
  ocmo_cashflows(t.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(t.h->ocmo_run_stage, 4) << t.last_error();
}

TEST(ClusterPools, RefusedModesAndMissingDetails) {
  for (int mode : {0, 1, 4, 7}) {
    SCOPED_TRACE(mode);
    Opened t(1);
    ASSERT_NE(t.h, nullptr);
    ocmo_cluster_pools(t.h, mode);
    EXPECT_EQ(t.last_error(),
              "OCMO_CLUSTER_POOLS: ACCEPTS ONLY OCMODEAL_SEASONED_WAVG OR "
              "OCMODEAL_SEASONED_CLUSTERS");
    EXPECT_EQ(pool_names(t.h).size(), 2U);
  }
  Opened t(0);
  ASSERT_NE(t.h, nullptr);
  ocmo_cluster_pools(t.h, CM_CLUSTER_MODE_AS_SET);
  ASSERT_EQ(t.last_error(), "");
  const pool *clustered = t.deal()->run.pools;
  ocmo_decluster_pools(t.h);
  EXPECT_EQ(t.last_error(),
            "OCMO_DECLUSTER_POOLS only works with ocmomisc_clusters_with_details set");
  EXPECT_EQ(t.deal()->run.pools, clustered); // the list stays as it was
}

// Nothing to undo: a deal never clustered is left alone, with or without the details.
TEST(ClusterPools, DeclusteringAnUnclusteredDealDoesNothing) {
  for (int32_t details : {0, 1}) {
    SCOPED_TRACE(details);
    Opened t(details);
    ASSERT_NE(t.h, nullptr);
    const pool *first = t.deal()->run.pools;
    ocmo_decluster_pools(t.h);
    EXPECT_EQ(t.last_error(), "");
    EXPECT_EQ(t.deal()->run.pools, first);
    EXPECT_EQ(pool_names(t.h), (std::vector<std::string>{"L1", "L2"}));
  }
}

// Optimal clustering needs plain collateral: PLAINDEAL's lines carry servicing records, so the
// call leaves the deal and its settings alone.
TEST(ClusterPools, OptimalClusteringOfCollateralThatIsNotPlainDoesNothing) {
  Opened t(1);
  ASSERT_NE(t.h, nullptr);
  ocmo_cluster_pools(t.h, CM_CLUSTER_MODE_OPTIMAL);
  EXPECT_EQ(t.last_error(), "");
  EXPECT_EQ(pool_names(t.h), (std::vector<std::string>{"L1", "L2"}));
  EXPECT_EQ(t.deal()->cluster->cluster_nnetrates, 1);
  EXPECT_EQ(t.deal()->grp.cmo_cluster_mode, 0);
}

} // namespace

namespace {

// A re-securitisation: REREMD holds half of tranche A of KIDDEAL, whose two loans K1 and K2
// sit in group 0. Every deal of the tree clusters all its pools into one (one band of each key)
// and keeps the cluster details.
struct TreeDeal {
  OpenSlots slots;
  TempDir dir{"ocmo_cluster_tree"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  TreeDeal() {
    dir.put("kiddeal.cdi", kKidDeal);
    dir.put("reremd.cdi", kParentDeal);
    one_cluster(s.ocmomisc_cluster, 1);
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~TreeDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  cmop child() const { return h->ocmo_cmop->coll.dealrefs.front()->dr_child; }
  int child_pools() const {
    int n = 0;
    for (const pool *p = child()->run.pools; p; p = p->pi_next) ++n;
    return n;
  }
};

// The child deal is regrouped with its parent unless the handle asks for the top deal only;
// the child's own handle shows its new list, and declustering finds the clustered child below
// a parent whose own pools were never clustered.
TEST(ClusterPools, ChildDealsFollowUnlessTheTopDealOnlyIsAsked) {
  for (int32_t top_only : {1, 0}) {
    SCOPED_TRACE(top_only);
    TreeDeal t;
    ASSERT_NE(t.h, nullptr) << (t.s.ocmomisc_err_msg1 ? t.s.ocmomisc_err_msg1 : "");
    ASSERT_EQ(t.child_pools(), 2);
    t.h->ocmo_cluster_toplevel_only = top_only;
    ocmo_cluster_pools(t.h, CM_CLUSTER_MODE_AS_SET);
    ASSERT_EQ(handle_last_error(t.h), "");
    EXPECT_EQ(t.child_pools(), top_only ? 2 : 1);
    EXPECT_EQ(cmoi_pools_clustered(t.child()), top_only == 0);
    const OCMO *kid = t.child()->ocmop;
    ASSERT_NE(kid, nullptr);
    ASSERT_NE(kid, t.h) << "the child has a reduced handle of its own";
    if (!top_only) {
      EXPECT_EQ(kid->ocmo_poolsp, t.child()->run.pools);
    }

    ocmo_decluster_pools(t.h);
    ASSERT_EQ(handle_last_error(t.h), "");
    EXPECT_EQ(t.child_pools(), 2);
    EXPECT_FALSE(cmoi_pools_clustered(t.child()));
  }
}

} // namespace
