// Three level-pay pools run through the loan calculator at constant CPRs and posted into two
// groups with cm_pool_to_coll: every group cell is the sum of its pools' cells from the closed
// forms of the hand-written projection, and the group's coupon and servicing rates are the
// balance-weighted rates of its pools.
#include <gtest/gtest.h>

#include "collateral/groups/pool_drivers.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "support/level_pay_portfolio.h"

namespace {

using namespace level_pay;

TEST(EnginePosting, GroupsOfThreeCalculatedPools) {
  engine e;
  ASSERT_NE(e.block, nullptr) << e.d.msg();
  cmop deal = e.d.deal;
  group *g[3] = {};
  ASSERT_EQ(e.d.run([&] {
    g[1] = cm_setup_group(deal, 1);
    g[2] = cm_setup_group(deal, 2);
  }), 0) << e.d.msg();
  const struct {
    loan l;
    int32_t groupno;
  } pools[] = {{{100000, 6.5, 0.25, 6}, 1}, {{50000, 8.0, 0.5, 12}, 1}, {{80000, 5.0, 0.375, 0}, 2}};
  flows hand[3];
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_GE(e.run(pools[i].l), 0) << e.d.msg();
    hand_loop(pools[i].l, &hand[i]);
    hand[i].balance[0] = pools[i].l.balance;
    e.p.pi_groupno = pools[i].groupno;
    ASSERT_EQ(e.d.run([&] { cm_pool_to_coll(deal, kTerm, &e.p, e.block, e.block, 1, 0, kTerm); }), 0)
        << e.d.msg();
  }
  for (int32_t p = 1; p <= kTerm; p += 7) {
    SCOPED_TRACE(p);
    for (int32_t k = 1; k <= 2; ++k) {
      double principal = 0, interest = 0, balance = 0, start = 0, net = 0, serv = 0;
      for (int32_t i = 0; i < 3; ++i) {
        if (pools[i].groupno != k) continue;
        const double b = hand[i].balance[p - 1];
        principal += hand[i].principal[p];
        interest += hand[i].interest[p];
        balance += hand[i].balance[p];
        start += b;
        net += b * (pools[i].l.gross - pools[i].l.serv);
        serv += b * pools[i].l.serv;
      }
      const mb &m = g[k]->run.gp_mb;
      EXPECT_NEAR(m.mb_vprincipal[p], principal, 1e-6) << "group " << k;
      EXPECT_NEAR(m.mb_vinterest[p], interest, 1e-6) << "group " << k;
      EXPECT_NEAR(m.mb_vbalance[p], balance, 1e-6) << "group " << k;
      if (start < 1.0) continue;
      EXPECT_NEAR(g[k]->run.GP_vnetrate_amt[p] / start * 1200.0, net / start, 1e-9) << "group " << k;
      EXPECT_NEAR(g[k]->run.GP_vservcash[p] / start * 1200.0, serv / start, 1e-9) << "group " << k;
    }
  }
  EXPECT_EQ(g[1]->gp_last_cf_per, kTerm);
}

} // namespace
