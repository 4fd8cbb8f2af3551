// A group's losses: the period's loss gross and net, the coverage limits, the accumulations
// with the delinquency override that DELINQ_LOSS_ACCUM sets, and the override family of a parent
// group, which answers only when every subgroup has an override.
#include "collateral/groups/coll_losses.h"

#include <gtest/gtest.h>

#include "collateral/groups/monthly_deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "support/taking_trap.h"

namespace {

// Groups 1 and 2 under parent 3, with the clock at period 2, so the tests fill cell 2 of the group
// vectors and the queries read it.
struct CollLosses : MonthlyDeal {
  group *g2 = nullptr, *parent = nullptr;
  void SetUp() override {
    MonthlyDeal::SetUp();
    ASSERT_EQ(d.run([&] { g2 = cm_setup_group(deal, 2); }), 0) << d.msg();
    parent = add_parent(3, {1, 2});
    g->gp_skip = g2->gp_skip = 1;
    deal->clock.collatper = 2;
  }
  // Makes the vector on first use with -1e20 in each cell, the mark for no override, then writes
  // the current period's cell only. The clock must therefore stand at the wanted period before the
  // call.
  void set_override(group *grp, double *group_run::*vect, double value) {
    double *&v = grp->run.*vect;
    if (!v) {
      v = cmo_alloc_vector<double>(deal, 31);
      for (int32_t i = 0; i < 31; ++i) v[i] = -1e20;
    }
    v[deal->clock.collatper] = value;
  }
};

TEST_F(CollLosses, PeriodLossAndLimits) {
  mb &b = g->run.gp_mb;
  b.mb_vlossprincipal[2] = 30.0;
  b.mb_vrecovprincipal[2] = 10.0;
  // The first argument picks the basis: 0 gives the gross loss of 30, 1 the loss net of
  // recoveries, 30 - 10 = 20.
  EXPECT_EQ(cm_coll_loss(deal, 0, 1), 30.0);
  EXPECT_EQ(cm_coll_loss(deal, 1, 1), 20.0);
  g->sect.grp_loss[CMO_LOSS_HAZARD].limit = 5.0;
  g->sect.grp_loss[CMO_LOSS_FRAUD].limit = 7.0;
  EXPECT_EQ(cm_coll_loss_limit(deal, 1, 1), 5.0);
  EXPECT_EQ(cm_coll_loss_limit(deal, 3, 1), 7.0);
  for (int32_t bad : {0, 4}) {
    // A fresh trap for each code, so the message taken for 0 cannot pass for that of 4.
    TakingTrap trap(deal);
    cm_coll_loss_limit(deal, bad, 1);
    EXPECT_TRUE(trap.took(CMO_MSG_BAD_LOSS_LIMIT)) << bad;
  }
}

TEST_F(CollLosses, AccumulationsAndTheDelinquencyOverride) {
  g->gp_loss_accum = 11.0;
  g->gp_hazard_loss_accum = 12.0;
  g->gp_bankrupt_loss_accum = 13.0;
  g->gp_fraud_loss_accum = 14.0;
  // The four values rise by 1 in the order of the type codes, so a mixed-up field shows: type 2
  // must give 13, the bankruptcy accumulation.
  for (int32_t type = 0; type <= 3; ++type)
    EXPECT_EQ(cm_coll_loss_accum(deal, type, 1), 11.0 + type) << type;
  cm_set_coll_loss_accum(deal, 1, 77.0);
  EXPECT_EQ(cm_coll_loss_accum(deal, 0, 1), 77.0) << "the override of the current period";
  deal->clock.collatper = 3;
  EXPECT_EQ(cm_coll_loss_accum(deal, 0, 1), 11.0) << "no override in another period";
  double v = 0.0;
  EXPECT_EQ(cm_coll_loss_accum_override(deal, g, &v, -1), 0) << "none before period 0";
  TakingTrap trap(deal);
  cm_coll_loss_accum(deal, 4, 1);
  EXPECT_TRUE(trap.took(CMO_MSG_BAD_LOSS_ACCUM));
}

// The parent answers its own accumulation until both subgroups have an override, then their sum.
TEST_F(CollLosses, ParentOverridesNeedEverySubgroup) {
  parent->gp_liquidate_accum = 5.0;
  parent->gp_default_accum = 6.0;
  set_override(g, &group_run::GP_vliqaccum_ovrd, 40.0);
  set_override(g, &group_run::GP_vdefaccum_ovrd, 4.0);
  // With group 2 still lacking an override, group 1's 40 and 4 must not leak into the parent as a
  // partial sum.
  EXPECT_EQ(cm_coll_liquidate_accum(deal, 3), 5.0);
  EXPECT_EQ(cm_coll_default_accum(deal, 3), 6.0);
  set_override(g2, &group_run::GP_vliqaccum_ovrd, 2.0);
  set_override(g2, &group_run::GP_vdefaccum_ovrd, 0.5);
  // Now both subgroups answer: 40 + 2 and 4 + 0.5.
  EXPECT_EQ(cm_coll_liquidate_accum(deal, 3), 42.0);
  EXPECT_EQ(cm_coll_default_accum(deal, 3), 4.5);
  set_override(parent, &group_run::GP_vliqaccum_ovrd, 1.0);
  EXPECT_EQ(cm_coll_liquidate_accum(deal, 3), 1.0) << "the parent's own override first";
  EXPECT_EQ(cm_coll_liquidate_accum(deal, 1), 40.0);
}

} // namespace
