// Clustering a deal whose settings ask for the subset-group memberships of its pools to be worked
// out again first (bit 8 of the alternate options' descriptive-info word), on TRADESUBSET: L1
// (4 months old) in group 1 and L2 (new) in group 2, subset groups 3 and 4 holding the pools of
// their group older than 3 months.
#include "api/support/cluster_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_cluster.h"
#include "collateral/clustering/cluster_collat.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_subset_lists.h"
#include "parser/collateral/group_accumulation.h"

namespace {

const std::string kTradingDirs =
    std::string(OCMO_TEST_DATA) + "/payment/trading " + OCMO_TEST_DATA + "/payment/trading";
constexpr int32_t kRedoSubsetGroups = 8;

struct SubsetDeal {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h;
  SubsetDeal()
      : h(ocmo_deal(&settings, kTradingDirs.c_str(), "TRADESUBSET", 0, 0, 0, 0, nullptr,
                    nullptr)) {
    if (!h) return;
    h->ocmo_return_if_error = 1;
    OCMOMISC_CLUSTER *c = deal()->cluster;
    if (!c) return;
    c->cluster_ngrossrates = c->cluster_nremterms = c->cluster_nwalas = c->cluster_nnetrates = 1;
    c->cluster_with_details = 1;
  }
  ~SubsetDeal() {
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&settings);
  }
  SubsetDeal(const SubsetDeal &) = delete;
  SubsetDeal &operator=(const SubsetDeal &) = delete;
  cmop deal() const { return h->ocmo_cmop; }

  // The pool of that name, on the list or among the members of a cluster.
  pool *find(const char *name) const {
    for (pool *p = deal()->run.pools; p; p = p->pi_next) {
      if (std::string(p->pi_pnum) == name) return p;
      for (pool *m = p->pi_clusterp ? p->pi_clusterp->picl_members : nullptr; m; m = m->pi_next)
        if (std::string(m->pi_pnum) == name) return m;
    }
    return nullptr;
  }
  std::vector<int16_t> subsets(const char *name) const {
    std::vector<int16_t> out;
    const pi_subset_list *l = find(name) ? cm_pip_subset_list(find(name)) : nullptr;
    for (int32_t i = 1; l && i <= l->sl_count; ++i) out.push_back(l->sl_groupnos[i]);
    return out;
  }
};

// With the bit, a pool that has come to meet its subset group's formula since the parse joins it
// when the deal is clustered, and one that still does not stays out; without the bit the
// memberships stay as parsed. The groups' parse-time totals are not counted a second time.
TEST(ClusterTree, SubsetGroupsWorkedOutAgainBeforeClustering) {
  struct Case {
    bool redo;
    int32_t l2_age;
    std::vector<int16_t> l2_groups;
  } cases[] = {
      {true, 6, {4}},
      {true, 0, {}},
      {false, 6, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.redo << " " << c.l2_age);
    SubsetDeal d;
    ASSERT_NE(d.h, nullptr);
    ASSERT_NE(d.deal()->alteropt, nullptr);
    ASSERT_EQ(d.subsets("L1"), (std::vector<int16_t>{3}));
    ASSERT_EQ(d.subsets("L2"), (std::vector<int16_t>{}));
    if (c.redo) d.deal()->alteropt->alto_ignore_descriptive_info |= kRedoSubsetGroups;
    d.find("L2")->pi_wala = c.l2_age;
    const cmo_group_parse_totals totals3 = cm_group_parse_totals(d.deal(), 3);
    ASSERT_EQ(totals3.n_pools, 1);
    ocmo_cluster_pools(d.h, CM_CLUSTER_MODE_AS_SET);
    ASSERT_EQ(handle_last_error(d.h), "");
    EXPECT_EQ(d.subsets("L1"), (std::vector<int16_t>{3}));
    EXPECT_EQ(d.subsets("L2"), c.l2_groups);
    EXPECT_EQ(cm_group_parse_totals(d.deal(), 3).n_pools, 1);
    EXPECT_EQ(cm_group_parse_totals(d.deal(), 3).balance, totals3.balance);
    EXPECT_EQ(cm_group_parse_totals(d.deal(), 4).n_pools, 0);
  }
}

// A pool of a group the deal lacks stops the work with the group error.
TEST(ClusterTree, PoolOfAMissingGroupIsRefused) {
  SubsetDeal d;
  ASSERT_NE(d.h, nullptr);
  d.deal()->alteropt->alto_ignore_descriptive_info |= kRedoSubsetGroups;
  d.find("L2")->pi_groupno = 9;
  ocmo_cluster_pools(d.h, CM_CLUSTER_MODE_AS_SET);
  EXPECT_EQ(handle_last_error(d.h).substr(0, 19), "can't find GROUP# 9");
}

} // namespace
