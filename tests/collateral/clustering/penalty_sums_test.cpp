// The penalty records of a cluster: with penalty detail (the weighted-average-pool build, or
// cluster_prepaypenalty) the representative gets its own copy of the first member's schedule;
// without it a running schedule waits for the balance-weighted sums, and one that has run out
// by the member's age adds nothing.
#include "collateral/clustering/penalty_sums.h"

#include <gtest/gtest.h>

#include <string>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_side_records.h"
#include "support/taking_trap.h"

namespace {

struct PenaltySums : PoolDeal {
  // A 3-period schedule of percentage penalties 5, 4, 3, free from period `free_from`.
  pool *member(double balance, int32_t wala, int32_t free_from, double first_pct) {
    pool *p = make({"L", 1, balance, 1.0, 6.0, 0.5, 360, 360 - wala, wala, 100.0, 100.0});
    ymp *y = p->pi_ymp = cmo_alloc_record<ymp>(deal);
    y->ym_n = 3;
    y->free_from = free_from;
    y->ym_flags = cmo_alloc_vector<int32_t>(deal, 4);
    y->ym_penalties = cmo_alloc_vector<double>(deal, 4);
    const double pcts[] = {first_pct, first_pct, 4.0, 3.0};
    for (int32_t i = 0; i <= 3; ++i) {
      y->ym_flags[i] = CMO_YM_PCT;
      y->ym_penalties[i] = pcts[i];
    }
    return p;
  }
  std::string run_cluster(const std::vector<pool *> &members, pool *&rep) {
    rep = nullptr;
    d.run([&] {
      pclp acc = cm_new_cluster(deal);
      for (pool *p : members) cm_cluster_accum(deal, p, acc);
      rep = cm_new_pip(deal);
      cm_cluster_waccum(deal, acc, rep);
      cm_free_cluster(deal, acc);
    });
    return d.msg();
  }
};

TEST_F(PenaltySums, DetailCopiesTheFirstMembersSchedule) {
  const bool by_settings[] = {false, true};
  for (bool settings : by_settings) {
    SCOPED_TRACE(settings ? "cluster_prepaypenalty" : "weighted-average-pool build");
    OCMOMISC_CLUSTER c{};
    c.cluster_prepaypenalty = 1;
    OCMOMISC_CLUSTER *own = deal->cluster;
    deal->cluster = settings ? &c : nullptr;
    deal->clus.wavg_in_progress = settings ? 0 : 1;
    pool *a = member(1e6, 0, 0, 5.0);
    pool *b = member(3e6, 0, 0, 9.0);
    pool *rep = cluster({a, b});
    deal->cluster = own;
    deal->clus.wavg_in_progress = 0;
    ASSERT_NE(rep->pi_ymp, nullptr);
    const ymp *y = rep->pi_ymp;
    EXPECT_EQ(y->ym_n, 3);
    ASSERT_NE(y->ym_penalties, a->pi_ymp->ym_penalties) << "the copy owns its vectors";
    EXPECT_DOUBLE_EQ(y->ym_penalties[1], 5.0);
    EXPECT_DOUBLE_EQ(y->ym_penalties[3], 3.0);
    EXPECT_EQ(y->ym_flags[2], CMO_YM_PCT);
    release({a, b, rep});
  }
}

TEST_F(PenaltySums, WithoutDetailARunningScheduleIsNotSummedYet) {
  pool *running = member(1e6, 0, 0, 5.0);
  pool *rep = nullptr;
  TakingTrap trap(deal);
  EXPECT_EQ(run_cluster({running}, rep), "");
  EXPECT_TRUE(trap.took("Prepayment-penalty sums of cluster members for deal TESTDEAL is not supported yet"));
  EXPECT_EQ(rep->pi_ymp, nullptr);
  release({running, rep});
}

TEST_F(PenaltySums, WithoutDetailAScheduleRunOutByTheAgeAddsNothing) {
  // Free from period 3 at age 2: the penalty has ended (3 is not beyond 2 + 1).
  pool *ended = member(1e6, 2, 3, 5.0);
  pool *rep = nullptr;
  EXPECT_EQ(run_cluster({ended}, rep), "");
  EXPECT_EQ(rep->pi_ymp, nullptr);
  release({ended, rep});
}

} // namespace
