// The deposit of a redemption price into its target groups, on the deal RUNDEAL (groups 1 and 2
// holding pools under group 0) after a run at 6 CPR: the amount owed back to the holdback account
// takes the principal price first, the principal is shared by the groups' balances, an interest
// price over groups without interest is shared equally, the groups' balances of the period and
// their later periods are cleared, and the collection account takes the whole price.
#include <gtest/gtest.h>

#include <cstring>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/redemption/optredeem_execution.h"

namespace {

TEST(RedemptionDeposit, TheDueAmountComesFirstAndTheGroupsShareTheRest) {
  OpenedDeal d("RUNDEAL");
  ASSERT_NE(d.h, nullptr);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  constexpr int32_t p = 3;
  deal->clock.collatper = p;
  mb &m1 = deal->v_groups[1]->run.gp_mb;
  mb &m2 = deal->v_groups[2]->run.gp_mb;
  m1.mb_vinterest[p] = m2.mb_vinterest[p] = 0.0;
  const double b1 = m1.mb_vbalance[p], b2 = m2.mb_vbalance[p];
  const double p1 = m1.mb_vprincipal[p], p2 = m2.mb_vprincipal[p];
  ASSERT_GT(b1, 0.0);
  ASSERT_GT(b2, 0.0);
  ASSERT_GT(m1.mb_vbalance[p + 1], 0.0);

  cmo_optredeem o;
  std::strcpy(o.optr_name.text, "G");
  o.target_type = CMO_OPTR_TARGET_GROUP;
  o.targets[0] = 1;
  o.targets[1] = 2;
  o.targets[2] = o.targets[3] = -1;
  o.price_p_paid = 1000.0;
  o.price_i_paid = 600.0;
  cmo_optredeem_run &run = cm_period_run(deal).optr;
  run.due_acct_bal = 300.0;
  double &cash = deal->items.rules.run.cmo_deal_cash;
  cash = 0.0;
  cm_optredeem_target(deal, &o);

  EXPECT_EQ(run.due_acct_bal, 0.0);
  EXPECT_EQ(run.due_acct_paid_per, 300.0);
  EXPECT_EQ(run.due_acct_paid, 300.0);
  EXPECT_NEAR(m1.mb_vprincipal[p], p1 + 700.0 * b1 / (b1 + b2), 1e-9);
  EXPECT_NEAR(m2.mb_vprincipal[p], p2 + 700.0 * b2 / (b1 + b2), 1e-9);
  EXPECT_NEAR(m1.mb_vinterest[p], 300.0, 1e-9);
  EXPECT_NEAR(m2.mb_vinterest[p], 300.0, 1e-9);
  EXPECT_EQ(m1.mb_vbalance[p], 0.0);
  EXPECT_EQ(m2.mb_vbalance[p], 0.0);
  EXPECT_EQ(m1.mb_vbalance[p + 1], 0.0);
  EXPECT_EQ(m2.mb_vprincipal[p + 1], 0.0);
  EXPECT_NEAR(cash, 1300.0, 1e-9);
}

} // namespace
