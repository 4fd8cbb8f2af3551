// The group key of the clustering: a pool's group and the subset groups that hold it read as
// digits in base (highest group number + 1), XRS strips left out; pools of one group in
// different subset groups land in different clusters.
#include "collateral/clustering/group_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collateral/clustering/cluster_pools.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_subset_lists.h"

namespace {

// Groups 0 to 2 of the fixture, subset groups 4 and 7, the XRS strip 8 and group 9, so that the
// highest group number is 9. The pools' subset lists are given by hand.
struct GroupKeyDeal : PoolDeal {
  void SetUp() override {
    PoolDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      for (int32_t n : {4, 7, 8, 9}) cm_setup_group(deal, n);
    }), 0) << d.msg();
    cm_group_at(deal, 4)->gp_kind = CMO_GROUP_SUBSET;
    cm_group_at(deal, 7)->gp_kind = CMO_GROUP_SUBSET;
    cm_group_at(deal, 8)->gp_kind = CMO_GROUP_XRS;
    deal->grp.cmo_nsubset_groups = 3;
  }
  // A group-1 pool holding the subset groups listed, in order (none: its memberships are
  // worked out by the key, and group 1 declares no subset group that takes it).
  pool *in_subsets(const char *name, const std::vector<int32_t> &subsets) {
    pool *p = add({name, 1, 100000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
    EXPECT_EQ(d.run([&] {
      cm_pi_private_internal(deal, p);
      for (int32_t no : subsets) cm_add_pip_to_subset_group(deal, p, cm_group_at(deal, no), 1);
    }), 0) << d.msg();
    return p;
  }
};

TEST_F(GroupKeyDeal, SubsetGroupsAreDigitsAfterTheGroup) {
  struct Case {
    const char *what;
    std::vector<int32_t> subsets;
    int32_t key;
  } cases[] = {
      // 1 + (4 x 10 + 7) x 10: the group key's own worked example.
      {"subsets 4 and 7", {4, 7}, 471},
      {"the order of the list", {7, 4}, 741},
      {"an XRS strip does not count", {4, 8}, 41},
      {"no subset group", {}, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pool *p = in_subsets("P", c.subsets);
    int32_t key = 0;
    ASSERT_EQ(d.run([&] { key = cm_cluster_groupno(deal, p); }), 0) << d.msg();
    EXPECT_EQ(key, c.key);
    free_pool_list();
  }
}

TEST_F(GroupKeyDeal, WithoutSubsetGroupsTheKeyIsTheGroup) {
  deal->grp.cmo_nsubset_groups = 0;
  pool *p = in_subsets("P", {4, 7});
  EXPECT_EQ(cm_cluster_groupno(deal, p), 1);
}

TEST_F(GroupKeyDeal, PoolsOfOneGroupInDifferentSubsetGroupsAreClusteredApart) {
  deal->cluster->cluster_with_details = 1;
  in_subsets("A1", {4});
  in_subsets("B", {7});
  in_subsets("A2", {4});
  in_subsets("C", {});
  ASSERT_EQ(d.run([&] { cm_cluster_pools(deal); }), 0) << d.msg();
  EXPECT_EQ(cluster_members(), (std::vector<std::string>{"C", "A2A1", "B"}));
}

} // namespace
