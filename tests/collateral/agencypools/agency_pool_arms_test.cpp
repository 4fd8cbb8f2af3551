// The ARM steps of agency pools: indexes beyond the standard list mapped to MISC_1 under the
// agency's index name, an ARM list split into sub-pools with their balances scaled, an ARM list
// without sub-pools kept on the first pool, and the ARM-by-type note of a pool without ARM
// information.
#include "collateral/agencypools/agency_pool_arms.h"

#include <gtest/gtest.h>

#include <cstring>

#include "collateral/agencypools/agency_pool_fixture.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"

namespace {

// An FNMA ARM pool (type AS) of 1,000 at factor 0.8, 5.0 net and 0.25 servicing.
struct AgencyArmDeal : AgencyPoolDeal {
  void SetUp() override {
    AgencyPoolDeal::SetUp();
    std::strcpy(c->mpl_prefix, "AS");
    c->mpl_origbal = 1000.0;
    c->mpl_netcpn = 0.0;
    c->mpl_curserv = 0.0;
    std::strcpy(poolnum, "123456");
    std::strcpy(pip->pi_pnum, "123456");
    pip->pi_agency = CMO_AGENCY_FNMA;
    pip->pi_origbal = 1000.0;
    pip->pi_curbal = 800.0;
    pip->pi_factor = 0.8;
    pip->pi_wac = 5.0;
    pip->pi_servfee = 0.25;
  }
  // Appends a step starting at `start` with its sub-pool terms.
  pi_arm *add_step(int32_t start, double frac, double wac, double serv, int32_t index = 0) {
    pi_arm *a = cmo_alloc_record<pi_arm>(deal);
    a->piarm_stage_start = start;
    a->piarm_subpool_frac = frac;
    a->piarm_subpool_wac = wac;
    a->piarm_subpool_servfee = serv;
    a->piarm_index_code = index;
    a->piarm_ntill_intreset = a->piarm_ntill_pmtreset = -999;
    pi_arm **slot = &pip->pi_armp;
    while (*slot) slot = &(*slot)->piarm_next;
    *slot = a;
    return a;
  }
};

TEST_F(AgencyArmDeal, SubPoolsSplitIntoPoolRecords) {
  add_step(0, 0.5, 5.5, 0.5);
  add_step(0, 0.3, 6.0, 0.0);
  add_step(0, 0.2, 6.5, 0.75);
  ASSERT_EQ(d.run([&] { cm_break_piarm_list(deal, c.m, pip); }), 0) << d.msg();
  const double fracs[] = {0.5, 0.3, 0.2};
  const double wacs[] = {5.5, 6.0, 6.5};
  const double servs[] = {0.5, 0.25, 0.75}; // a servicing rate of 0 leaves the pool's own
  int n = 0;
  for (pool *p = pip; p; p = p->pi_next, ++n) {
    ASSERT_LT(n, 3);
    ASSERT_NE(p->pi_armp, nullptr);
    EXPECT_EQ(p->pi_armp->piarm_next, nullptr) << "one step a pool";
    EXPECT_DOUBLE_EQ(p->pi_origbal, 1000.0 * fracs[n]) << n;
    EXPECT_DOUBLE_EQ(p->pi_curbal, 800.0 * fracs[n]) << n;
    EXPECT_DOUBLE_EQ(p->pi_wac, wacs[n]) << n;
    if (n == 0) EXPECT_DOUBLE_EQ(p->pi_servfee, servs[n]);
    if (n == 2) EXPECT_DOUBLE_EQ(p->pi_servfee, servs[n]);
  }
  EXPECT_EQ(n, 3);
}

TEST_F(AgencyArmDeal, StagesAfterIssueStayOnTheFirstPool) {
  add_step(12, 1.0, 5.5, 0.5);
  add_step(24, 1.0, 6.0, 0.5);
  ASSERT_EQ(d.run([&] { cm_break_piarm_list(deal, c.m, pip); }), 0) << d.msg();
  EXPECT_EQ(pip->pi_next, nullptr);
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 800.0) << "no sub-pool fraction";
  EXPECT_DOUBLE_EQ(pip->pi_wac, 5.5) << "the first step's rate";
  ASSERT_NE(pip->pi_armp->piarm_next, nullptr) << "the later stage stays";
  EXPECT_EQ(pip->pi_armp->piarm_next->piarm_stage_start, 24);
}

TEST_F(AgencyArmDeal, UnlistedIndexBecomesMisc1WithTheAgencyName) {
  add_step(0, 1.0, 0.0, 0.0, 30);
  add_step(12, 1.0, 0.0, 0.0, 3);
  mpl_arm_entry *entry = pool_mpl_armp(c.m);
  entry->arm_index_name = "FNMA_TREAS_AVG";
  ASSERT_EQ(d.run([&] { cm_mbspool_fix_arm_info(deal, pip->pi_armp, c.m); }), 0) << d.msg();
  EXPECT_EQ(pip->pi_armp->piarm_index_code, CMO_FIRST_MISC_INDEX);
  EXPECT_EQ(pip->pi_armp->piarm_next->piarm_index_code, 3) << "a standard index stays";
  const cmo_vindex_info *rec = cm_get_cmip(deal, CMO_FIRST_MISC_INDEX);
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->cmi_name, "FNMA_TREAS_AVG");
  entry->arm_index_name = nullptr;
}

TEST_F(AgencyArmDeal, ArmTypeWithoutArmInformationIsNoted) {
  std::strcpy(pip->pi_pooltype, "AS");
  c->mpl_arm_state = 0;
  ASSERT_EQ(d.run([&] { cm_mbspool_take_arm_data(deal, c.m, pip, false, 2305); }), 0)
      << d.msg();
  EXPECT_EQ(d.msg(), "Pool 123456 is ARM by type(AS) but we could not find ARM info for 2305 ");
  EXPECT_EQ(pip->pi_armp, nullptr);
}

} // namespace
