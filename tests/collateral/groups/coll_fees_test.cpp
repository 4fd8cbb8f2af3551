// A group's fees: the servicing fee as amount and annual rate, now and periods back, on the due
// basis, the fee paid; the master servicing and trustee fees: a rate of the group, of group 0,
// or weighted over the subgroups, and the amount with the ADDL_AMT amount.
//
// Groups 1 and 2 under parent 3; the current period is 1, so fees accrue on the balances of cell
// 0: 100, 300 and 400.
#include "collateral/groups/coll_fees.h"

#include <gtest/gtest.h>

#include "collateral/groups/monthly_deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "support/taking_trap.h"

namespace {

char kExpression[] = "ADDL"; // stands for a compiled ADDL_AMT formula

struct CollFees : MonthlyDeal {
  group *g0 = nullptr, *g2 = nullptr, *parent = nullptr;
  void SetUp() override {
    MonthlyDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      g0 = cm_setup_group(deal, 0);
      g2 = cm_setup_group(deal, 2);
    }), 0) << d.msg();
    parent = add_parent(3, {1, 2});
    g->gp_skip = g2->gp_skip = 1;
    const double start[] = {0.0, 100.0, 300.0, 400.0};
    for (group *grp : {g, g2, parent}) {
      grp->run.gp_mb.mb_vbalance[0] = start[grp->gp_no];
      grp->run.gp_mb.mb_vbalance[1] = start[grp->gp_no] - 10.0;
    }
    deal->clock.collatper = 1;
  }
  void TearDown() override {
    for (group *grp : {g0, g, g2, parent}) grp->sect.grp_master_serv.addl_amt = nullptr;
    MonthlyDeal::TearDown();
  }
  double *servcash(group *grp) {
    double *&v = grp->run.GP_vservcash;
    if (!v) v = cmo_alloc_vector<double>(deal, 31);
    return v;
  }
};

TEST_F(CollFees, ServicingFee) {
  double *cash = servcash(g);
  cash[0] = 0.2;
  cash[1] = 0.25;
  // The amount comes from the block's servicing-fee amounts when it has them, else the cash.
  double *&amounts = g->run.gp_mb.mb_vservfeeamt;
  if (!amounts) amounts = cmo_alloc_vector<double>(deal, 31);
  amounts[0] = 0.1;
  amounts[1] = 0.3;
  EXPECT_DOUBLE_EQ(cm_coll_serv_fee(deal, 1, 1, 0), 0.3) << "the amount";
  EXPECT_DOUBLE_EQ(cmo_coll_serv_fee_lagmon(deal, 1, 1, 1, 0), 0.1) << "one period back";
  cmo_release(deal, amounts);
  EXPECT_DOUBLE_EQ(cm_coll_serv_fee(deal, 1, 1, 0), 0.25) << "the cash without amounts";
  EXPECT_DOUBLE_EQ(cmo_coll_serv_fee_lagmon(deal, 1, 1, 1, 0), 0.2);
  EXPECT_DOUBLE_EQ(cm_coll_serv_fee(deal, 1, 0, 0), 0.25 * 1200.0 / 100.0) << "the annual rate";
  EXPECT_DOUBLE_EQ(cmo_coll_serv_fee_lagmon(deal, 1, 0, 0, 0), 3.0);
  double *bal_due = cmo_alloc_vector<double>(deal, 31);
  double *cash_due = cmo_alloc_vector<double>(deal, 31);
  bal_due[0] = 50.0;
  cash_due[1] = 0.5;
  g->run.GP_vbal_due = bal_due;
  g->run.GP_vservcash_due = cash_due;
  EXPECT_DOUBLE_EQ(cmo_coll_serv_fee_lagmon(deal, 1, 0, 0, 1), 0.5 * 1200.0 / 50.0)
      << "the due basis";
  deal->servfee_in_cash = 1;
  g->gp_servfee_paid = 9.0;
  EXPECT_EQ(cm_coll_servfee_paid(deal, 1), 9.0);
  deal->servfee_in_cash = 0;
  EXPECT_DOUBLE_EQ(cm_coll_servfee_paid(deal, 1), 0.25) << "no master fees";

  cmo_release(deal, g2->run.GP_vservcash);
  TakingTrap trap(deal);
  cm_coll_serv_fee(deal, 2, 1, 0);
  EXPECT_TRUE(trap.took(std::string(CMO_MSG_NO_SERVCASH) + " (2)"));
}

TEST_F(CollFees, MasterFeeRates) {
  EXPECT_EQ(cm_coll_masttrust_fee(deal, 1, 0, CMO_FEE_TRUSTEE), 0.0) << "no group has one";
  deal->sect.cmo_has_trustee_fee = 1;
  g0->sect.grp_trustee = {1, 0.5, nullptr};
  EXPECT_EQ(cm_coll_masttrust_fee(deal, 1, 0, CMO_FEE_TRUSTEE), 0.5) << "group 0's rate";
  g->sect.grp_trustee = {1, 0.75, nullptr};
  EXPECT_EQ(cm_coll_masttrust_fee(deal, 1, 0, CMO_FEE_TRUSTEE), 0.75) << "its own first";

  deal->sect.cmo_has_master_serv_fee = 1;
  g->sect.grp_master_serv = {1, 1.0, nullptr};
  g2->sect.grp_master_serv = {1, 2.0, nullptr};
  EXPECT_DOUBLE_EQ(cm_coll_masttrust_fee(deal, 3, 0, CMO_FEE_MASTER_SERV),
                   (1.0 * 100.0 + 2.0 * 300.0) / 400.0)
      << "the parent's weighted rate";
}

// Amounts: balance x rate / 1200 plus the ADDL_AMT amount, negative as 0, summed up the tree.
TEST_F(CollFees, MasterFeeAmounts) {
  deal->sect.cmo_has_master_serv_fee = 1;
  g->sect.grp_master_serv = {1, 1.2, kExpression, 5.0};
  g2->sect.grp_master_serv = {1, 2.4, kExpression, -3.0};
  EXPECT_DOUBLE_EQ(cm_coll_masttrust_fee(deal, 1, 1, CMO_FEE_MASTER_SERV), 0.1 + 5.0);
  EXPECT_DOUBLE_EQ(cm_coll_masttrust_fee(deal, 2, 1, CMO_FEE_MASTER_SERV), 0.6);
  EXPECT_DOUBLE_EQ(cm_coll_masttrust_addl_fee(deal, parent, CMO_FEE_MASTER_SERV), 5.0);
  servcash(g)[1] = 0.25;
  cmo_release(deal, g->run.gp_mb.mb_vservfeeamt);
  EXPECT_DOUBLE_EQ(cm_coll_servfee_paid(deal, 1), 0.25 + 5.0);
}

} // namespace
