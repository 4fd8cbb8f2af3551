// INDEPENDENT GROUP associations, the independence of two groups, and the groups a
// single-tranche run computes.
//
// The fixture: ground groups 1, 2 and 4 with original balances 100, 200 (a pure IO group) and
// 400; group 3 is made of 1 and 2, group 0 of 3 and 4, group 6 of 1 and 4. The associations are
// those of "COLLAT_GROUPS INDEPENDENT 1+2+3 4 6". Tranche 1 has its block in group 1, tranche 2
// in group 4, tranche 3 holds the surplus block in group 1.
#include "collateral/groups/group_associations.h"

#include <gtest/gtest.h>

#include "collateral/groups/group_skip_flags.h"
#include "deal/items/independent_groups.h"
#include "deal/items/item_model.h"
#include "support/taking_trap.h"

namespace {

struct Associations : ItemModel {
  OCMOMISC_ALTEROPT alteropt{};

  explicit Associations(int32_t level = 0) : ItemModel("", level) {
    add_group(0, "", CMO_GROUP_ORDINARY, {3, 4});
    add_group(1, "G1")->gp_orig_bal = 100.0;
    add_group(2)->gp_orig_bal = 200.0;
    add_group(3, "", CMO_GROUP_ORDINARY, {1, 2})->gp_orig_bal = 300.0;
    add_group(4)->gp_orig_bal = 400.0;
    add_group(6, "", CMO_GROUP_ORDINARY, {1, 4})->gp_orig_bal = 500.0;
    deal.v_groups[0]->gp_orig_bal = 700.0;
    for (int32_t g : {1, 2, 4}) deal.v_groups[g]->gp_skip = 1;
    deal.v_groups[2]->gp_pure_io = 1;
    add_tranche(1, "A", 1, 1);
    add_tranche(2, "B", 1, 4);
    add_tranche(3, "R", 1, 1);
    deal.blocks.cmo_surplus_blkno = 3;
    deal.blocks.cmo_surplus_trno = 3;
  }
  ~Associations() { deal.alteropt = nullptr; }

  void associate(std::initializer_list<int16_t> list) {
    cm_set_assoc_groups(&deal, static_cast<int16_t>(list.size()), list.begin());
  }
  void declare() {
    deal.grp.has_independent_groups = 1;
    associate({1, 2, 3});
    associate({4});
    associate({6});
  }
  void single_tranche_run(int32_t trno) {
    deal.store.pay_tranches_where = CMO_PAY_TRANCHES_SINGLE;
    deal.store.single_trno = trno;
  }
  int32_t state(int32_t g) { return deal.v_groups[g]->gp_skip_calc_cfs; }
  double base(int32_t g) { return deal.v_groups[g]->gp_curbal_base; }
};

TEST(GroupAssociations, EveryListedGroupHoldsTheWholeList) {
  Associations d;
  d.declare();
  for (int32_t g : {1, 2, 3}) {
    const group *gr = d.deal.v_groups[g];
    ASSERT_EQ(gr->gp_nassoc, 3);
    EXPECT_EQ(std::vector<int16_t>(gr->gp_vassoc, gr->gp_vassoc + 3),
              (std::vector<int16_t>{1, 2, 3}));
  }
  EXPECT_EQ(d.deal.v_groups[4]->gp_nassoc, 1);
  EXPECT_EQ(d.deal.v_groups[0]->gp_nassoc, 0);
}

TEST(GroupAssociations, ChecksAtModerateLevelAndReplacementBelowIt) {
  struct Case {
    int32_t level;
    std::initializer_list<int16_t> second;
    const char *message; // nullptr: none
  } cases[] = {
      {10, {0}, CM_MSG_ASSOC_GROUP0},
      {10, {1}, "Group G1 appears in multiple INDEPENDENT GROUP associations"},
      {10, {4}, "Group 4 appears in multiple INDEPENDENT GROUP associations"},
      {0, {4, 1}, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.level);
    Associations d(c.level);
    d.declare();
    TakingTrap trap(&d.deal, true);
    d.associate(c.second);
    if (c.message) {
      ASSERT_EQ(trap.messages.size(), 1u);
      EXPECT_TRUE(trap.took(c.message)) << trap.messages[0];
    } else {
      EXPECT_TRUE(trap.messages.empty());
    }
    // The later association stands in every case (the checks report, they do not refuse).
    const group *g = d.deal.v_groups[*c.second.begin()];
    EXPECT_EQ(g->gp_nassoc, static_cast<int16_t>(c.second.size()));
  }
}

TEST(GroupAssociations, Independence) {
  struct Case {
    int32_t a, b;
    int expect;
    const char *why;
  } cases[] = {
      {1, 4, 1, "different associations"},
      {4, 1, 1, "symmetric"},
      {1, 2, 0, "one association"},
      {1, 1, 0, "a group is never independent of itself"},
      {3, 4, 1, "a parent whose subgroups are all independent of 4"},
      {6, 4, 0, "a parent with subgroup 4 is not independent of 4"},
      {4, 6, 0, "the same the other way round"},
      {0, 4, 0, "group 0 has no association"},
  };
  Associations d;
  d.declare();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(cm_independent_groups(&d.deal, c.a, c.b), c.expect);
  }
  d.deal.grp.has_independent_groups = 0;
  EXPECT_EQ(cm_independent_groups(&d.deal, 1, 4), 0) << "no INDEPENDENT declaration";
}

TEST(GroupAssociations, SurplusTranche) {
  Associations d;
  EXPECT_EQ(tranche_contains_surplus(&d.deal, 3), 1);
  EXPECT_EQ(tranche_contains_surplus(&d.deal, 1), 0);
  d.deal.blocks.cmo_surplus_trno = 0;
  EXPECT_EQ(tranche_contains_surplus(&d.deal, 3), 0) << "no surplus tranche";
}

// A run for tranche A (group 1) skips group 4; group 0 and group 6 lose group 4's base and are
// partly skipped; group 3 keeps 100 (group 2 is pure IO).
TEST(GroupSkipFlags, SingleTrancheRunSkipsIndependentGroups) {
  Associations d;
  d.declare();
  d.single_tranche_run(1);
  cm_set_group_skip_calc_cfs(&d.deal, 0);
  struct Expect {
    int32_t g, state;
    double base;
  } expect[] = {{0, CMO_GP_SKIP_PARTLY, 100.0}, {1, CMO_GP_SKIP_CALCULATE, 100.0},
                {2, CMO_GP_SKIP_CALCULATE, 0.0}, {3, CMO_GP_SKIP_CALCULATE, 100.0},
                {4, CMO_GP_SKIP_SKIPPED, 0.0},   {6, CMO_GP_SKIP_PARTLY, 100.0}};
  for (const Expect &e : expect) {
    SCOPED_TRACE(e.g);
    EXPECT_EQ(d.state(e.g), e.state);
    EXPECT_DOUBLE_EQ(d.base(e.g), e.base);
  }
  EXPECT_EQ(d.deal.grp.some_group_skipped, 1);
}

// Runs that compute every group: the parents' bases are then the sums of their subgroups', or,
// when forced, every group's own original balance.
TEST(GroupSkipFlags, RunsThatComputeEveryGroup) {
  struct Case {
    const char *why;
    int32_t trno;     // 0: not a single-tranche run
    bool declared;
    bool keep_all;
    int32_t force;
    double base0, base3;
  } cases[] = {
      {"a run of the whole deal", 0, true, false, 0, 500.0, 100.0},
      {"the tranche holding the surplus block", 3, true, false, 0, 500.0, 100.0},
      {"forced", 1, true, false, 1, 700.0, 300.0},
      {"no INDEPENDENT declaration", 1, false, false, 0, 700.0, 300.0},
      {"alto_keep_independent_groups", 1, true, true, 0, 700.0, 300.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Associations d;
    d.declare();
    d.deal.grp.has_independent_groups = c.declared;
    if (c.trno) d.single_tranche_run(c.trno);
    d.alteropt.alto_keep_independent_groups = c.keep_all;
    d.deal.alteropt = &d.alteropt;
    d.deal.grp.some_group_skipped = 1;
    cm_set_group_skip_calc_cfs(&d.deal, c.force);
    for (int32_t g : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(d.state(g), CMO_GP_SKIP_CALCULATE) << g;
    EXPECT_DOUBLE_EQ(d.base(0), c.base0);
    EXPECT_DOUBLE_EQ(d.base(3), c.base3);
    EXPECT_DOUBLE_EQ(d.base(2), 0.0) << "pure IO";
    EXPECT_DOUBLE_EQ(d.base(4), 400.0);
    EXPECT_EQ(d.deal.grp.some_group_skipped, 0);
  }
}

} // namespace
