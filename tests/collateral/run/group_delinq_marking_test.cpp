// Delinquency-on-default marks: the pool's own group only, an unknown group number, a deal with
// subset groups whose pool list is not set up, and a deal run whose pool projects delinquencies
// on defaults; on the fixture deal RUNDEAL (collateral/run/rundeal_fixture.h).
#include "collateral/run/group_delinq_marking.h"

#include "collateral/run/rundeal_fixture.h"
#include "support/taking_trap.h"

namespace {

using namespace rundeal;

int8_t marked(cmop deal, int32_t g) { return deal->v_groups[g]->gp_delinq_on_default_used; }

TEST_F(DealRun, MarksThePoolsGroup) {
  ASSERT_EQ(pools[2]->pi_groupno, 2);
  ASSERT_EQ(run([&] { cm_set_group_delinq_on_default_used(deal, pools[2]); }), 0) << msg();
  EXPECT_EQ(marked(deal, 2), 1);
  EXPECT_EQ(marked(deal, 1), 0) << "the other group";
  EXPECT_EQ(marked(deal, 0), 0) << "the parent group is not marked here";
}

TEST_F(DealRun, UnknownGroupAndUnreadySubsetList) {
  const int32_t g = pools[0]->pi_groupno;
  pools[0]->pi_groupno = 9;
  EXPECT_NE(run([&] { cm_set_group_delinq_on_default_used(deal, pools[0]); }), 0);
  EXPECT_NE(msg().find("GROUP# 9"), std::string::npos) << msg();
  {
    TakingTrap trap(deal);
    EXPECT_EQ(run([&] { cm_set_group_delinq_on_default_used(deal, pools[0]); }), 0);
    EXPECT_TRUE(trap.took("GROUP# 9"));
  }
  pools[0]->pi_groupno = g;
  deal->grp.cmo_nsubset_groups = 1;
  EXPECT_NE(run([&] { cm_set_group_delinq_on_default_used(deal, pools[0]); }), 0);
  EXPECT_NE(msg().find("Subset groups cmo_setup_pip_subset_groups of pool L1 is not supported yet"),
            std::string::npos)
      << msg();
  EXPECT_EQ(marked(deal, g), 1) << "the pool's own group is marked first";
  deal->grp.cmo_nsubset_groups = 0;
}

// A pool whose default unit is delinquency on defaults (code 7) runs and marks its group.
void delinquent_defaults(void *, mb *block, int32_t, int32_t ith, pool *, int32_t) {
  block->hd.mb_prp_rate = g_cpr[ith];
  if (ith == 3) block->hd.mb_def_type = 7;
}

TEST_F(DealRun, DealRunMarksTheGroupOfADelinquentDefaultsPool) {
  ASSERT_EQ(deal_run(1, &delinquent_defaults), 360) << msg();
  EXPECT_EQ(marked(deal, pools[2]->pi_groupno), 1);
}

} // namespace
