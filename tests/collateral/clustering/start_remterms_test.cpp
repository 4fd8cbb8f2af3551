// The start remaining terms of a deal's collateral: the term cap of the run's start period, the
// balloon horizons, the counts of pools and live pools, the deal that holds only child-deal or
// cash collateral, and the collateral summary flags with their warnings at their level.
#include "collateral/clustering/start_remterms.h"

#include <gtest/gtest.h>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/bond_values.h"
#include "deal/runstate/assumptions.h"
#include "support/taking_trap.h"

namespace {

TEST_F(PoolDeal, TermsAreCappedByTheRunsStartPeriod) {
  struct Case {
    int32_t startper, remterm, expected;
  } cases[] = {
      {900, 400, 301}, // 900 + 301 - 1 = 1200
      {900, 300, 300},
      {1, 1300, 1200},
      {0, 360, 360}, // a run from the beginning starts at period 1
  };
  pool *p = add({"P", 1, 100000.0, 1.0, 6.0, 0.5, 1300, 0, 0, 100.0, 100.0});
  for (const Case &c : cases) {
    deal->clock.startper = c.startper;
    p->pi_remterm = p->pi_remterm2 = c.remterm;
    ASSERT_EQ(d.run([&] { cm_setup_start_collat_remterms(deal); }), 0) << d.msg();
    EXPECT_EQ(deal->clus.start_max_remterm, c.expected) << c.startper << " " << c.remterm;
    EXPECT_EQ(deal->clus.start_max_remterm2, c.expected);
  }
}

TEST_F(PoolDeal, BalloonsAndLivePoolsSizeTheRun) {
  pool *b = add({"BAL", 1, 100000.0, 1.0, 6.0, 0.5, 360, 240, 125, 100.0, 100.0});
  b->pi_balloon = 120; // already past: one month to the balloon
  pool *b2 = add({"BAL2", 1, 100000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  b2->pi_balloon = 84;
  add({"GONE", 2, 100000.0, 0.0, 6.0, 0.5, 360, 400, 60, 100.0, 100.0});
  pool *draws = add({"DRAW", 2, 100000.0, 0.0, 6.0, 0.5, 360, 350, 10, 100.0, 100.0});
  draws->pi_category = 10; // counts with a zero balance
  draws->pi_balloon = 200;
  deal->clus.n_live_pools = 7; // of the call before
  ASSERT_EQ(d.run([&] { cm_setup_start_collat_remterms(deal); }), 0) << d.msg();
  const cmo_cluster_fields &c = deal->clus;
  EXPECT_EQ(c.n_pools, 4);
  EXPECT_EQ(c.last_pool, draws);
  EXPECT_EQ(c.n_live_pools, 3) << "GONE has neither a factor nor a balance";
  EXPECT_EQ(c.prev_n_live_pools, 7);
  EXPECT_EQ(c.start_max_remterm, 350) << "GONE's 400 does not count";
  EXPECT_EQ(c.start_max_balloon, 200);
  EXPECT_EQ(c.start_max_mos_to_balloon, 190) << "DRAW: 200 - 10";
  EXPECT_EQ(c.all_collat_on_children, 0);
  EXPECT_EQ(b->pi_bv_factor1, 1.0) << "no bond-value collateral";
  EXPECT_EQ(b->pi_bv_factor, 1.0);

  b2->pi_balloon = 0;
  draws->pi_balloon = 0;
  ASSERT_EQ(d.run([&] { cm_setup_start_collat_remterms(deal); }), 0) << d.msg();
  EXPECT_EQ(c.start_max_mos_to_balloon, 190) << "the balloon horizons are only ever raised";
  EXPECT_EQ(c.prev_n_live_pools, 3);
}

TEST_F(PoolDeal, CashAloneDoesNotMakeTheCollateralOrdinary) {
  pool *cash = add({"CASH", 1, 0.0, 1000.0, 0.0, 0.0, 1, 1, 0, 100.0, 100.0});
  cash->pi_category = CMO_POOL_CAT_CASH;
  ASSERT_EQ(d.run([&] { cm_setup_start_collat_remterms(deal); }), 0) << d.msg();
  EXPECT_EQ(deal->clus.all_collat_on_children, 1);
}

TEST_F(PoolDeal, SummaryFlagsThatTheParserMissedAreSetWithAWarningAtLevelOne) {
  pool *p = add({"P", 1, 100000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  p->pi_component = 1;
  p->pi_armp = cmo_alloc_record<pi_arm>(deal);
  for (int32_t level : {0, 1}) {
    deal->coll.cmo_coll_has_arm = 0;
    deal->coll.has_component_loans = 0;
    cm_thread_get_cmoerrp(deal)->errchk_level = level;
    TakingTrap trap(deal, true);
    ASSERT_EQ(d.run([&] { cm_check_cmo_coll_flags(deal, p); }), 0) << d.msg();
    const std::vector<std::string> expected =
        level ? std::vector<std::string>{CM_MSG_BAD_COLL_HAS_ARM, CM_MSG_BAD_HAS_COMPONENT_LOAN}
              : std::vector<std::string>{};
    ASSERT_EQ(trap.messages.size(), expected.size()) << level;
    for (size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(trap.messages[i].rfind(expected[i], 0), 0u) << trap.messages[i];
    EXPECT_EQ(deal->coll.cmo_coll_has_arm, 1) << "set also without the warning";
    EXPECT_EQ(deal->coll.has_component_loans, 1);
    EXPECT_EQ(deal->coll.cmo_coll_has_piserv_info, 0) << "the pool has no servicing record";
  }
  EXPECT_STREQ(CM_MSG_BAD_HAS_COMPONENT_LOAN,
               "Internal error -  bad cmo_deal_has_component_loan flag !");
  TakingTrap quiet(deal, true);
  ASSERT_EQ(d.run([&] { cm_check_cmo_coll_flags(deal, p); }), 0);
  EXPECT_TRUE(quiet.messages.empty()) << "a flag once set is not reported again";
}

// On bond-value collateral a pool's factor is computed once: a pool that carries a positive
// factor keeps it, one without gets its group record's value.
TEST_F(PoolDeal, BondValueFactorsAreComputedOnce) {
  cfassum assum{};
  deal->run.ocmo_cfassump = &assum;
  deal->ocmop->ocmo_bv_coll_mode = 1;
  pool *kept = add({"KEPT", 1, 100000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  pool *fresh = add({"FRESH", 1, 100000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  kept->pi_bv_factor = 0.97;
  fresh->pi_bv_factor = 0.0;
  bvinfo *bv = nullptr;
  ASSERT_EQ(d.run([&] { bv = cm_get_group_bvip(deal, 1, 0, 1); }), 0) << d.msg();
  ASSERT_NE(bv, nullptr);
  bv->explicit_value = 1.02;
  ASSERT_EQ(d.run([&] { cm_setup_start_collat_remterms(deal); }), 0) << d.msg();
  EXPECT_EQ(kept->pi_bv_factor, 0.97);
  EXPECT_EQ(fresh->pi_bv_factor, 1.02);
  deal->ocmop->ocmo_bv_coll_mode = 0;
  deal->run.ocmo_cfassump = nullptr;
}

} // namespace
