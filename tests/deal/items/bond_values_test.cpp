// The groups' bond-value records: creation in the group itself, the depth-first search of
// parent groups, and a parent number that is not a group.
#include "deal/items/bond_values.h"

#include <gtest/gtest.h>

#include "deal/items/item_model.h"
#include "support/taking_trap.h"

namespace {

// Groups 0 to 3; group 3 is listed by groups 1 and 2, group 1 by group 0.
struct ParentDeal : ItemModel {
  // Group 2 gets no parents here. A search from group 3 therefore visits 1, then 0, then 2,
  // following the order of the lists.
  ParentDeal() {
    for (int16_t g = 0; g <= 3; ++g) add_group(g);
    parents(1, {0});
    parents(3, {1, 2});
  }
  // The group must already exist, since its slot is dereferenced unchecked. An earlier parent
  // vector would be overwritten without a release, so call this once for each group.
  void parents(int32_t g, std::initializer_list<int16_t> list) {
    group &gp = *deal.v_groups[g];
    gp.gp_vparents = cmo_alloc_vector<int16_t>(&deal, static_cast<int64_t>(list.size()));
    std::copy(list.begin(), list.end(), gp.gp_vparents);
    gp.gp_nparents = static_cast<int16_t>(list.size());
  }
  // The result starts as null, so a call that ends in an error before the assignment returns null.
  bvinfo *get(int32_t g, int32_t scenario, int32_t create) {
    bvinfo *b = nullptr;
    land([&] { b = cm_get_group_bvip(&deal, g, scenario, create); });
    return b;
  }
};

} // namespace

TEST(GroupBondValues, CreateAndFindThroughParents) {
  ParentDeal d;
  bvinfo *own2 = d.get(2, 0, 1);
  bvinfo *deep0 = d.get(0, 5, 1);
  // Gives group 2 a record for scenario 5 as well, so the search from group 3 has two candidates
  // and the order of the visit decides.
  bvinfo *own2_5 = d.get(2, 5, 1);
  ASSERT_NE(own2, nullptr);
  ASSERT_NE(deep0, nullptr);
  EXPECT_EQ(own2->scenario, 0);
  EXPECT_EQ(deep0->scenario, 5);
  EXPECT_EQ(d.get(2, 0, 1), own2) << "the create switch finds the group's own record first";
  EXPECT_EQ(own2->next, own2_5) << "a new scenario is appended at the end";

  EXPECT_EQ(d.get(3, 0, 0), own2) << "group 1 and its parent 0 have none: group 2's";
  EXPECT_EQ(d.get(3, 5, 0), deep0) << "depth first: through group 1 to group 0 before group 2";
  EXPECT_EQ(d.get(3, 7, 0), nullptr);
  // Has to come after the lookups above: once group 1 owns a scenario 0 record, group 3 finds that
  // one and no longer group 2's.
  EXPECT_EQ(d.get(1, 0, 1) == own2, false) << "creating in group 1 makes its own";
  EXPECT_EQ(d.get(3, 0, 0), d.get(1, 0, 0)) << "now group 1, the first parent, has one";
}

TEST(GroupBondValues, MissingGroups) {
  ParentDeal d;
  // The missing number stands first, so the record in group 0 is found only if the search goes on
  // after reporting it.
  d.parents(2, {7, 0});
  bvinfo *deep0 = d.get(0, 0, 1);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(d.get(2, 0, 0), deep0) << "the missing parent 7 is passed over";
  EXPECT_TRUE(trap.took("can't find GROUP# 7"));
  EXPECT_EQ(d.get(9, 0, 1), nullptr);
  EXPECT_TRUE(trap.took("can't find GROUP# 9"));
}
