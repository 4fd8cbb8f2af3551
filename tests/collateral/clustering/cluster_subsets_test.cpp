// The subset groups of a representative: the first member's subset groups, and the XRS strip
// groups of later members with band fractions in the cluster's group when the deal has XRS
// subset groups; none for a cluster without any.
#include "collateral/clustering/cluster_subsets.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/group_fields.h"
#include "deal/items/pool_subset_lists.h"

namespace {

struct ClusterSubsets : PoolDeal {
  // A member of group `groupno`, listed in group 2 when `listed`, with band fractions when
  // `banded`.
  pool *member(int32_t groupno, bool listed, bool banded) {
    pool *p = make({"M", groupno, 1e6, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
    EXPECT_EQ(d.run([&] {
      if (listed) cm_add_pip_to_subset_group(deal, p, groups[2], 1);
      if (banded) p->pi_xrs_frac = cmo_alloc_vector<double>(deal, CMO_PI_XRS_SLOTS);
    }), 0) << d.msg();
    return p;
  }
};

TEST_F(ClusterSubsets, TheRepresentativeStandsInItsMembersSubsetGroups) {
  struct Case {
    const char *what;
    int8_t kind;          // group 2's kind
    bool xrs_subsets;     // the deal has XRS subset groups
    bool first_listed;    // the first member is in group 2
    int32_t second_group; // the second member's group; it has band fractions and is in group 2
    bool expected;        // the representative is in group 2
  } cases[] = {
      {"the first member's subset group", CMO_GROUP_SUBSET, false, true, 1, true},
      {"a later member's strip group", CMO_GROUP_XRS, true, false, 1, true},
      {"a later member's plain subset group", CMO_GROUP_SUBSET, true, false, 1, false},
      {"a deal without XRS subset groups", CMO_GROUP_XRS, false, false, 1, false},
      {"a member of another group", CMO_GROUP_XRS, true, false, 2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    groups[2]->gp_kind = c.kind;
    deal->grp.cmo_xrs_flags = c.xrs_subsets ? CMO_XRS_SUBSET_GROUP : 0;
    std::vector<pool *> pools = {member(1, c.first_listed, false),
                                 member(c.second_group, true, true)};
    pool *rep = cluster(pools);
    const pi_subset_list *list = cm_pip_subset_list(rep);
    if (c.expected) {
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(list->sl_count, 1);
      EXPECT_EQ(list->sl_groupnos[1], 2);
      EXPECT_EQ(list->sl_codes[1], 1);
      EXPECT_EQ(list->sl_groupnos[0], CMO_SUBSET_LIST_CHANGED);
    } else {
      EXPECT_TRUE(list == nullptr || list->sl_count == 0);
      EXPECT_FALSE(cm_pip_subsets_need_setup(rep)) << "set up, in no subset group";
    }
    pools.push_back(rep);
    release(pools);
  }
  groups[2]->gp_kind = CMO_GROUP_ORDINARY;
}

} // namespace
