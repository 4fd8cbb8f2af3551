// The master-trust fees' additional amounts on the opened fixture deal: computed from their
// formulas (a negative one is 0, a missing one 0) and taken out of the period's cell of group 0's
// interest and cash-flow vectors; reused, they are not computed again and a group that holds its
// collateral directly keeps its cash.
#include "payment/enhancement/masttrust_fees.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/runstate/groups.h"
#include "parser/front/expr_prepare.h"

namespace {

constexpr double kTol = 1e-9;

TEST(MasterTrustFees, AdditionalAmountsLeaveTheGroupsCollections) {
  struct Case {
    const char *trustee; // NULL: no formula
    double master, trustee_amount;
  };
  const Case cases[] = {{"2 * 250", 250.0, 500.0}, {"0 - 40", 250.0, 0.0}, {nullptr, 250.0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.trustee ? c.trustee : "none");
    OpenedDeal d("MTFEERUN");
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    cmop deal = d.deal();
    group *g0 = deal->v_groups[0];
    cmo_group_fee &trustee = g0->sect.grp_trustee;
    free_expr_unlink(trustee.addl_amt);
    trustee.addl_amt = c.trustee ? cm_pars_expr_str(deal, c.trustee) : nullptr;
    deal->clock.collatper = 3;
    mb &m = g0->run.gp_mb;
    m.mb_vinterest[3] = 40000.0;
    m.mb_vcashflow[3] = 90000.0;
    m.mb_vcashflow[4] = 95000.0;
    cm_calc_coll_masttrust_addl_fee(deal, 0);
    const double fees = c.master + c.trustee_amount;
    EXPECT_NEAR(g0->sect.grp_master_serv.addl_amt_value, c.master, kTol);
    EXPECT_NEAR(trustee.addl_amt_value, c.trustee_amount, kTol);
    EXPECT_NEAR(m.mb_vinterest[3], 40000.0 - fees, kTol);
    EXPECT_NEAR(m.mb_vcashflow[3], 90000.0 - fees, kTol);
    EXPECT_EQ(m.mb_vcashflow[4], 95000.0);

    // Reused: group 0 holds the pools directly, so its cash stays; the amounts are kept.
    g0->sect.grp_master_serv.addl_amt_value = 11.0;
    cm_calc_coll_masttrust_addl_fee(deal, 1);
    EXPECT_EQ(g0->sect.grp_master_serv.addl_amt_value, 11.0);
    EXPECT_NEAR(m.mb_vcashflow[3], 90000.0 - fees, kTol);
  }
}

// In a ROOTLIST deal (a root class of two subclasses standing for groups 1 and 2) each group of
// the root list pays its own fees out of its collections and group 0 carries their sums; reused,
// the ground groups keep their cash while group 0, built from them, pays again.
TEST(MasterTrustFees, RootListGroupsPayTheirOwn) {
  OpenedDeal d("MTFEELIST");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  ASSERT_EQ(deal->items.cmo_root_classp, nullptr);
  cmo_class root;
  root.class_distrib_class = CMO_DISTRIB_ROOTLIST;
  root.class_nsub = 2;
  deal->items.cmo_root_classp = &root;
  deal->clock.collatper = 2;
  const double fees[] = {300.0, 100.0, 200.0}; // by group number
  for (int32_t g = 0; g <= 2; ++g) deal->v_groups[g]->run.gp_mb.mb_vcashflow[2] = 50000.0;
  cm_calc_coll_masttrust_addl_fee(deal, 0);
  for (int32_t g = 0; g <= 2; ++g)
    EXPECT_NEAR(deal->v_groups[g]->run.gp_mb.mb_vcashflow[2], 50000.0 - fees[g], kTol) << g;
  const group *g0 = deal->v_groups[0];
  EXPECT_EQ(g0->sect.grp_master_serv.addl_amt_value, 100.0);
  EXPECT_EQ(g0->sect.grp_trustee.addl_amt_value, 200.0);
  cm_calc_coll_masttrust_addl_fee(deal, 1);
  for (int32_t g = 1; g <= 2; ++g)
    EXPECT_NEAR(deal->v_groups[g]->run.gp_mb.mb_vcashflow[2], 50000.0 - fees[g], kTol) << g;
  EXPECT_NEAR(g0->run.gp_mb.mb_vcashflow[2], 50000.0 - 600.0, kTol);
  deal->items.cmo_root_classp = nullptr;
}

} // namespace
