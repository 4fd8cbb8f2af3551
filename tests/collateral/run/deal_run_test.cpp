// The collateral run of a deal on the fixture deal RUNDEAL (collateral/run/rundeal_fixture.h):
// the groups hold the sums of their pools, which match their level-pay schedules; the deal run
// equals the one-pool runs; a run without totals computes nothing; a pool longer than the
// vectors is cut with its report; the deal's limits are pushed out under their caps.
#include "collateral/run/deal_run.h"

#include "collateral/run/rundeal_fixture.h"
#include "support/taking_trap.h"

namespace {

using namespace rundeal;

// Every pool matches its level-pay schedule; each group cell is the sum of its pools' cells,
// and group 0 the sum of groups 1 and 2. The deal's last collateral period is the longest term.
TEST_F(DealRun, GroupsHoldTheSumOfTheirPools) {
  ASSERT_EQ(deal_run(), 360) << msg();
  flows f[3];
  for (int32_t i = 0; i < 3; ++i) f[i] = level_pay(pools[i], g_cpr[i + 1]);
  const int32_t members[3][3] = {{0, 1, 2}, {0, 1, -1}, {2, -1, -1}};
  for (int32_t g = 0; g <= 2; ++g) {
    const mb &m = gmb(g);
    for (int32_t p = 1; p <= 361; ++p) {
      double principal = 0, interest = 0, balance = 0;
      for (int32_t i : members[g]) {
        if (i < 0) continue;
        principal += cell(f[i].principal, p);
        interest += cell(f[i].interest, p);
        balance += cell(f[i].balance, p);
      }
      ASSERT_NEAR(m.mb_vprincipal[p], principal, 1e-8 * 1e7) << "group " << g << " period " << p;
      ASSERT_NEAR(m.mb_vinterest[p], interest, 1e-8 * 1e7) << "group " << g << " period " << p;
      ASSERT_NEAR(m.mb_vbalance[p], balance, 1e-8 * 1e7) << "group " << g << " period " << p;
    }
  }
  EXPECT_EQ(deal->v_groups[1]->gp_last_cf_per, 360);
  EXPECT_EQ(deal->v_groups[2]->gp_last_cf_per, 240);
}

// The pools run one by one into fresh blocks give the cells the deal run adds into the groups;
// the interest-only pool carries its balance as notional and no principal.
TEST_F(DealRun, DealRunIsTheSumOfOnePoolRuns) {
  std::vector<std::vector<double>> principal(3), interest(3), balance(3);
  std::vector<double> notional;
  for (int32_t i = 0; i < 3; ++i) {
    mb *block = nullptr;
    int32_t n = -1;
    ASSERT_EQ(run([&] {
      cmo_setup_collat_cf(deal, 1);
      block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
      n = cmo_collat_cf_1pool(deal, &constant_cpr, i + 1, pools[i], block, 1, 0);
    }), 0) << msg();
    EXPECT_EQ(n, pools[i]->pi_remterm);
    principal[i].assign(block->mb_vprincipal, block->mb_vprincipal + 362);
    interest[i].assign(block->mb_vinterest, block->mb_vinterest + 362);
    balance[i].assign(block->mb_vbalance, block->mb_vbalance + 362);
    if (i == 1) {
      ASSERT_NE(block->mb_vnotional, nullptr);
      notional.assign(block->mb_vnotional, block->mb_vnotional + 301);
    }
    cmo_mb_free_record(deal, &block);
  }
  const flows io = level_pay(pools[1], g_cpr[2]);
  for (int32_t p = 0; p <= 300; p += 25) {
    EXPECT_EQ(principal[1][p], 0.0) << "interest-only pool, period " << p;
    EXPECT_EQ(balance[1][p], 0.0) << p;
    const double whole = io.interest[p] / (pools[1]->pi_wac / 1200.0);
    if (p == 0) continue;
    EXPECT_NEAR(notional[p - 1], whole, 1e-2) << "notional: the balance that earns the interest";
  }
  ASSERT_EQ(deal_run(), 360) << msg();
  for (int32_t p = 1; p <= 361; p += 13) {
    EXPECT_NEAR(gmb(1).mb_vprincipal[p], principal[0][p] + principal[1][p], 1e-6) << p;
    EXPECT_NEAR(gmb(1).mb_vinterest[p], interest[0][p] + interest[1][p], 1e-6) << p;
    EXPECT_NEAR(gmb(2).mb_vbalance[p], balance[2][p], 1e-6) << p;
  }
}

// With `aggregate` 0 no pool is computed and no total built, but the last period still comes
// from the pools' stored terms.
TEST_F(DealRun, WithoutAggregateNothingIsComputed) {
  ASSERT_EQ(deal_run(), 360) << msg();
  ASSERT_GT(gmb(0).mb_vprincipal[1], 0.0);
  ASSERT_EQ(deal_run(0), 360) << msg();
  for (int32_t g = 0; g <= 2; ++g) {
    EXPECT_EQ(gmb(g).mb_vprincipal[1], 0.0) << g;
    EXPECT_EQ(gmb(g).mb_vinterest[1], 0.0) << g;
  }
}

// A pool that needs more periods than the vectors hold is cut to them, with its level-1 report
// when the deal checks at that level.
TEST_F(DealRun, PoolLongerThanTheVectorsIsCut) {
  cm_thread_get_cmoerrp(deal)->errchk_level = 1;
  deal->cmo_no_payrules = 0; // a deal without rules skips its graded checks
  TakingTrap trap(deal, true);
  mb *block = nullptr;
  int32_t n = -1;
  ASSERT_EQ(run([&] {
    block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
    deal->vect_len = 200; // the deal's size falls below the block's
    n = cmo_collat_cf_1pool(deal, &constant_cpr, 1, pools[0], block, 1, 0);
  }), 0) << msg();
  EXPECT_EQ(n, 200);
  EXPECT_TRUE(trap.took("Internal error: Deal RUNDEAL Pool L1 CF goes beyond max_cf_vectsize 200 "))
      << (trap.messages.empty() ? "" : trap.messages[0]);
  cmo_mb_free_record(deal, &block);
}

// Pushing the limits out: both pool terms always move; the run's last period moves unless the
// deal runs to a horizon, held to the last-period cap only when both caps are positive.
TEST_F(DealRun, AdjustLastPeriodAndTerms) {
  const struct {
    int32_t period_cap, lastper_cap;
    uint8_t horizon;
    int32_t lastper;
    const char *why;
  } cases[] = {
      {0, 0, 0, 130, "no caps"},
      {500, 0, 0, 130, "a zero last-period cap leaves the last period uncapped"},
      {0, 120, 0, 130, "a zero period cap too"},
      {500, 120, 0, 120, "both caps: held to the last-period cap"},
      {500, 120, 1, 100, "a horizon-limited run keeps its last period"},
  };
  for (const auto &c : cases) {
    cmo_collat_run &r = crun();
    r.max_remterm_per = 300;
    r.max_lifeterm_per = 310;
    r.run_lastper = 100;
    r.period_cap = c.period_cap;
    r.lastper_cap = c.lastper_cap;
    r.horizon_limited = c.horizon;
    cm_adjust_lastper_remterms(deal, 30);
    EXPECT_EQ(r.max_remterm_per, 330) << c.why;
    EXPECT_EQ(r.max_lifeterm_per, 340) << c.why;
    EXPECT_EQ(r.run_lastper, c.lastper) << c.why;
  }
  crun().horizon_limited = 0;
}

} // namespace
