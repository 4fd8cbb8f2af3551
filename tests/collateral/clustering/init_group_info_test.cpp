// The run-start pool and group information: one pool's period-0 values in the memory block
// (balance x principal percentage, the interest-only notional, the PIK start balance), the pure
// interest-only marks of groups and their parents, the holds-pools mark, and the warnings at
// their level. The posting into the groups belongs to the group aggregation, not joined yet:
// its steps report themselves by name and are taken by a trap, so the rest of the run-start
// work goes on.
#include "collateral/clustering/init_group_info.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "collateral/clustering/cluster_collat.h"
#include "collateral/clustering/wavg_pools.h"
#include "deal/input/record_reader.h"
#include "deal/items/pool_side_records.h"
#include "deal/threads/thread_access.h"
#include "parser/features/pik_info.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "support/taking_trap.h"

namespace {

TEST_F(PoolDeal, APoolsPeriodZeroValuesFollowItsPercentages) {
  struct Case {
    const char *reason;
    double origbal, factor, po, io;
    int8_t category;
    double balance, notional; // -1: no notional written
    uint8_t io_flag;
  } cases[] = {
      {"whole pool", 1000.0, 0.5, 100.0, 100.0, 0, 500.0, -1, 0},
      {"principal strip", 1000.0, 0.5, 40.0, 100.0, 0, 200.0, -1, 0},
      {"interest only", 1000.0, 0.5, 0.0, 75.0, 0, 0.0, 375.0, 1},
      {"principal 1e-11 is interest only", 1000.0, 0.5, 1e-11, 100.0, 0, 5e-11, 500.0, 1},
      {"no original balance: the factor is the balance", 0.0, 0.0004, 100.0, 100.0, 0, 0.0004, -1,
       0},
      {"cash without original balance has none", 0.0, 80.0, 100.0, 100.0, CMO_POOL_CAT_CASH, 0.0,
       -1, 0},
  };
  groups[1]->gp_pure_io = 0;
  mb *block = deal->pool_mbp;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    pool *p = add({"P", 1, c.origbal, c.factor, 6.0, 0.5, 360, 300, 60, c.po, c.io});
    p->pi_category = c.category;
    block->mb_vbalance[0] = block->mb_vprincipal[0] = -1.0;
    ASSERT_EQ(d.run([&] { cm_set_init_pool_info(deal, p, block); }), 0) << d.msg();
    EXPECT_NEAR(block->mb_vbalance[0], c.balance, 1e-15);
    EXPECT_NEAR(block->mb_vperforming_bal[0], c.balance, 1e-15);
    EXPECT_EQ(block->mb_vprincipal[0], 0.0);
    EXPECT_EQ(p->pi_io, c.io_flag);
    if (c.notional >= 0) {
      ASSERT_NE(block->mb_vnotional, nullptr);
      EXPECT_DOUBLE_EQ(block->mb_vnotional[0], c.notional);
      cmo_release(deal, block->mb_vnotional);
    }
  }
}

// A live payment-in-kind loan opens with its record's start balance (STARTBAL) as its PIK
// balance; a loan without a balance left has none, and neither has a loan without PIK.
TEST_F(PoolDeal, APaymentInKindLoanOpensWithItsStartBalance) {
  const struct {
    const char *reason;
    const char *pik; // the PIK keyword's terms, or nullptr
    double factor;
    double pik_balance;
  } cases[] = {
      {"live PIK loan", "( 8 STARTBAL 250000 )", 0.5, 250000.0},
      {"PIK loan paid off", "( 8 STARTBAL 250000 )", 0.0, 0.0},
      {"PIK loan without a start balance", "( 8 )", 0.5, 0.0},
      {"no PIK", nullptr, 0.5, 0.0},
  };
  mb *block = deal->pool_mbp;
  if (!block->mb_vpikcurbal)
    block->mb_vpikcurbal = cmo_alloc_vector<double>(deal, deal->vect_len + CMO_VECT_TAIL);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.reason);
    pool *p = add({"K", 1, 1000.0, c.factor, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
    if (c.pik) {
      std::snprintf(deal->rec_buf, CMO_REC_MAXLEN + 1, "%s", c.pik);
      deal->rec_cursor = deal->rec_buf;
      ASSERT_EQ(d.run([&] { cm_pars_pik_info(deal, p); }), 0) << d.msg();
    }
    block->mb_vpikcurbal[0] = 0.0;
    ASSERT_EQ(d.run([&] { cm_set_init_pool_info(deal, p, block); }), 0) << d.msg();
    EXPECT_EQ(block->mb_vpikcurbal[0], c.pik_balance);
    cm_free_cmpiserv(deal, p->pi_cmpiservp);
  }
}

TEST_F(PoolDeal, APoolThatIsNotInterestOnlyInAnInterestOnlyGroupIsReportedAtLevelOne) {
  pool *p = add({"LOAN7", 1, 1000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  groups[1]->gp_pure_io = 1;
  for (int32_t level : {0, 1}) {
    cm_thread_get_cmoerrp(deal)->errchk_level = level;
    TakingTrap trap(deal, true);
    ASSERT_EQ(d.run([&] { cm_set_init_pool_info(deal, p, deal->pool_mbp); }), 0) << d.msg();
    ASSERT_EQ(trap.messages.size(), level ? 1u : 0u);
    if (level) {
      EXPECT_EQ(trap.messages[0].rfind(" GROUP 1 is INTEREST_ONLY, but loan LOAN7 is not", 0), 0u)
          << trap.messages[0];
    }
  }
}

// The marks of a deal whose group 1 holds only interest-only pools and group 2 has principal:
// the groups' own marks come from their weighted-average pools, group 0 from its subgroups.
TEST_F(PoolDeal, InterestOnlyMarksFollowTheGroupTree) {
  struct Case {
    const char *reason;
    double po2;
    int8_t mark0, mark1, mark2;
  } cases[] = {
      {"group 2 has principal", 60.0, 0, 1, 0},
      {"both groups interest only", 0.0, 1, 1, 1},
  };
  pool *a = add({"A", 1, 1000.0, 1.0, 6.0, 0.5, 360, 300, 60, 0.0, 100.0});
  pool *b = add({"B", 2, 1000.0, 1.0, 6.0, 0.5, 360, 300, 60, 60.0, 100.0});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    b->pi_pct = c.po2;
    TakingTrap trap(deal);
    ASSERT_EQ(d.run([&] { cm_cluster_collat(deal, CM_CLUSTER_MODE_NONE, 1); }), 0) << d.msg();
    for (const std::string &m : trap.messages)
      EXPECT_NE(m.find("is not supported yet"), std::string::npos) << m;
    EXPECT_EQ(groups[0]->gp_pure_io, c.mark0);
    EXPECT_EQ(groups[1]->gp_pure_io, c.mark1);
    EXPECT_EQ(groups[2]->gp_pure_io, c.mark2);
    EXPECT_EQ(deal->clus.cmo_pure_io, c.mark0) << "the deal keeps group 0's mark";
    EXPECT_EQ(groups[1]->gp_flags & CMO_GP_HOLDS_POOLS, CMO_GP_HOLDS_POOLS);
    EXPECT_EQ(groups[2]->gp_flags & CMO_GP_HOLDS_POOLS, CMO_GP_HOLDS_POOLS);
    EXPECT_EQ(groups[0]->gp_flags & CMO_GP_HOLDS_POOLS, 0u) << "no pool names group 0";
    EXPECT_EQ(a->pi_ocmop, deal->ocmop);
    EXPECT_EQ(deal->pool_mbp->mb_vnotional, nullptr) << "the notional is scratch";
  }
}

TEST_F(PoolDeal, ADeclaredInterestOnlyGroupKeepsItsMark) {
  add({"A", 1, 1000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  groups[2]->gp_pure_io = 2;
  TakingTrap trap(deal);
  ASSERT_EQ(d.run([&] { cm_cluster_collat(deal, CM_CLUSTER_MODE_NONE, 1); }), 0) << d.msg();
  EXPECT_EQ(groups[2]->gp_pure_io, 2);
  EXPECT_EQ(groups[1]->gp_pure_io, 0);
  EXPECT_EQ(groups[0]->gp_pure_io, 0);
}

// In a deal with a pass-through tranche fixed-rate pools must pay one coupon: a difference worth
// 5e-05 a month on the pool's original balance is reported, a smaller one is not.
TEST_F(PoolDeal, PassThroughDealsWantOneCoupon) {
  struct Case {
    double wac2, origbal2;
    bool reported;
  } cases[] = {
      {6.0, 1000.0, false},
      {6.5, 1000.0, true},    // 0.5 x 1000 / 1200
      {6.00005, 1000.0, false}, // 0.00005 x 1000 / 1200 = 4.2e-05
      {6.0001, 1000.0, true},   // 8.3e-05
  };
  deal->blocks.cmo_has_pass_thru = 1;
  cm_thread_get_cmoerrp(deal)->errchk_level = 1;
  add({"FIRST", 1, 1000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  pool *second = add({"SECOND", 2, 1000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  for (const Case &c : cases) {
    second->pi_wac = c.wac2;
    second->pi_origbal = c.origbal2;
    TakingTrap trap(deal, true);
    ASSERT_EQ(d.run([&] { cm_set_init_group_info(deal); }), 0) << d.msg();
    char expected[300];
    std::snprintf(expected, sizeof expected, CM_MSG_NOT_HOMOGENEOUS_FIX, "TESTDEAL", "SECOND",
                  c.wac2, "FIRST", 6.0);
    EXPECT_EQ(trap.took(expected), c.reported) << c.wac2;
  }
}

} // namespace
