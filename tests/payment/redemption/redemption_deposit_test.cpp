// The deposit of a redemption price into its target groups, on the deal RUNDEAL (groups 1 and 2
// holding pools under group 0) after a run at 6 CPR: the amount owed back to the holdback account
// takes the principal price first, the principal is shared by the groups' balances, an interest
// price over groups without interest is shared equally, the groups' balances of the period and
// their later periods are cleared, and the collection account takes the whole price. Before the
// payment rules a group with rate bands hands each band its share of the principal deposited.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/redemption/optredeem_execution.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t p = 3;

// Runs the deal at 6 CPR and makes collateral period p the current one.
void run_to_period(OpenedDeal &d) {
  ASSERT_NE(d.h, nullptr);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  d.deal()->clock.collatper = p;
}

TEST(RedemptionDeposit, TheDueAmountComesFirstAndTheGroupsShareTheRest) {
  OpenedDeal d("RUNDEAL");
  ASSERT_NO_FATAL_FAILURE(run_to_period(d));
  cmop deal = d.deal();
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

// Group 1 is given two rate bands holding a quarter and three quarters of its ending balance;
// a redemption of group 1 before the payment rules adds the principal deposited to the bands'
// total and prepaid principal in those shares.
TEST(RedemptionDeposit, BeforeThePaymentRulesTheBandsTakeTheirShareOfThePrincipal) {
  OpenedDeal d("RUNDEAL");
  ASSERT_NO_FATAL_FAILURE(run_to_period(d));
  cmop deal = d.deal();
  group *g = deal->v_groups[1];
  mb &m = g->run.gp_mb;
  const double balance = m.mb_vbalance[p], principal = m.mb_vprincipal[p];
  ASSERT_GT(balance, 0.0);

  constexpr double kShares[2] = {0.25, 0.75};
  const size_t cells = static_cast<size_t>(deal->vect_len) + 21;
  std::vector<std::vector<double>> store(2 * CMO_XRS_NVECTS, std::vector<double>(cells, 0.0));
  xrs_band bands[2] = {};
  xrs_band *table[CMO_GP_XRS_SLOTS] = {&bands[0], &bands[1]};
  for (int32_t b = 0; b < 2; ++b) {
    for (int32_t code = 0; code < CMO_XRS_NVECTS; ++code)
      bands[b].xrs_v[code] = store[b * CMO_XRS_NVECTS + code].data();
    bands[b].xrs_groupno = 1;
    bands[b].xrs_bandno = b + 1;
    bands[b].xrs_v[CMO_COLL_P_COLL_ENDBAL][p] = kShares[b] * balance;
  }
  g->gp_nxrs = 2;
  g->gp_vxrs = table;

  cmo_optredeem o;
  std::strcpy(o.optr_name.text, "G");
  o.target_type = CMO_OPTR_TARGET_GROUP;
  o.before_payrules = 1;
  o.targets[0] = 1;
  o.targets[1] = o.targets[2] = -1;
  o.price_p_paid = 1000.0;
  cm_optredeem_target(deal, &o);
  const double deposited = m.mb_vprincipal[p] - principal;
  g->gp_nxrs = 0;
  g->gp_vxrs = nullptr;

  EXPECT_NEAR(deposited, 1000.0, 1e-9);
  for (int32_t b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    EXPECT_NEAR(bands[b].xrs_v[CMO_COLL_P_PRINC_TOT][p], kShares[b] * 1000.0, 1e-9);
    EXPECT_NEAR(bands[b].xrs_v[CMO_COLL_P_PREPAID][p], kShares[b] * 1000.0, 1e-9);
  }
}

// A termination of groups 1 and 2, whose collateral the run has priced into the period's
// principal (their balance at the period is 0): its proceeds bring no principal of their own, so
// only a principal price pays the amount owed back to the holdback account, and the groups'
// principal, which is that account, is never drawn on for what the proceeds do not hold. What
// the price leaves owed stays owed for the period step's payback.
TEST(RedemptionDeposit, ATerminationPaysTheDueAmountOnlyFromItsPrincipal) {
  struct Case {
    double price_p, due, due_after, paid, cash;
    const char *why;
  };
  const Case cases[] = {
      {1000.0, 300.0, 0.0, 300.0, 700.0 + 600.0, "the price's principal pays the whole due amount"},
      {1000.0, 1300.0, 300.0, 1000.0, 600.0, "the price's principal pays what it can"},
      {0.0, 300.0, 300.0, 0.0, 600.0, "no principal: the account is not drawn on"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d("RUNDEAL");
    ASSERT_NO_FATAL_FAILURE(run_to_period(d));
    cmop deal = d.deal();
    std::vector<double> principal;
    for (int32_t n = 0; n <= 2; ++n) {
      mb &m = deal->v_groups[n]->run.gp_mb;
      m.mb_vbalance[p] = m.mb_vinterest[p] = 0.0;
      principal.push_back(m.mb_vprincipal[p]);
    }
    ASSERT_GT(principal[0], c.due) << "the account could pay the whole due amount";

    cmo_optredeem o;
    std::strcpy(o.optr_name.text, "T");
    o.target_type = CMO_OPTR_TARGET_GROUP;
    o.as_termination = 1;
    o.price_i = nullptr;
    o.targets[0] = 1;
    o.targets[1] = 2;
    o.targets[2] = o.targets[3] = -1;
    o.price_p_paid = c.price_p;
    o.price_i_paid = 600.0;
    cmo_optredeem_run &run = cm_period_run(deal).optr;
    run.due_acct_bal = c.due;
    double &cash = deal->items.rules.run.cmo_deal_cash;
    cash = 0.0;
    TakingTrap trap(deal);
    cm_optredeem_target(deal, &o);
    for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;

    EXPECT_NEAR(run.due_acct_bal, c.due_after, 1e-9);
    EXPECT_NEAR(run.due_acct_paid, c.paid, 1e-9);
    EXPECT_NEAR(run.due_acct_paid_per, c.paid, 1e-9);
    EXPECT_NEAR(cash, c.cash, 1e-9);
    for (int32_t n = 0; n <= 2; ++n)
      EXPECT_NEAR(deal->v_groups[n]->run.gp_mb.mb_vprincipal[p], principal[n], 1e-9) << n;
    EXPECT_EQ(deal->v_groups[1]->gp_redeemed_as_termination, 1);
  }
}

} // namespace
