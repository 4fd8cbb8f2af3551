// The amortisation schedule of a representative pool: the sum of its members' level-pay
// principal by month at 30/360, worked out here in closed form; members with balloons give only
// their payments; a balloon member ahead of a shorter plain one does not let the plain one write
// past the schedule; and the test for pools whose amortisation a schedule can capture.
#include "collateral/clustering/amort_sched.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collateral/clustering/cluster_build.h"
#include "collateral/clustering/cluster_pools.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_cluster.h"

namespace {

constexpr double kRate = 6.0 * 30.0 / 36000.0; // 6% gross at 30/360: 0.005 a month

// The level payment of `b` over `n` months, and its principal in month k: (payment - b r)
// (1 + r)^(k - 1).
double level_payment(double b, int n) { return b * kRate / (1.0 - std::pow(1.0 + kRate, -n)); }
double principal(double b, int n, int k) {
  return k > n ? 0.0 : (level_payment(b, n) - b * kRate) * std::pow(1.0 + kRate, k - 1);
}

struct SchedDeal : PoolDeal {
  void SetUp() override {
    PoolDeal::SetUp();
    deal->cluster->cluster_with_amort_sched = 1;
  }
  pool *add_loan(const char *name, double balance, int32_t remterm) {
    return add({name, 1, balance, 1.0, 5.5, 0.5, 360, remterm, 360 - remterm, 100.0, 100.0});
  }
  pool *cluster() {
    EXPECT_EQ(d.run([&] { cm_cluster_pools(deal); }), 0) << d.msg();
    EXPECT_NE(deal->run.pools, nullptr);
    EXPECT_EQ(deal->run.pools ? deal->run.pools->pi_next : nullptr, nullptr) << "one cluster";
    return deal->run.pools;
  }
};

TEST_F(SchedDeal, TheScheduleIsTheSumOfTheMembersLevelPayPrincipal) {
  add_loan("L360", 100000.0, 360);
  add_loan("L240", 50000.0, 240);
  pool *rep = cluster();
  ASSERT_NE(rep->pi_clusterp, nullptr);
  const pi_cluster &c = *rep->pi_clusterp;
  ASSERT_EQ(c.picl_sched_len, 360);
  ASSERT_GE(c.picl_sched.size(), 361u);
  for (int k : {1, 2, 120, 239, 240, 241, 359, 360}) {
    const double expected = principal(100000.0, 360, k) + principal(50000.0, 240, k);
    EXPECT_NEAR(c.picl_sched[static_cast<size_t>(k)], expected, 1e-6) << "month " << k;
  }
  double total = 0.0;
  for (int k = 1; k <= 360; ++k) total += c.picl_sched[static_cast<size_t>(k)];
  EXPECT_NEAR(total, 150000.0, 1e-6) << "the schedule retires both balances";
  EXPECT_EQ(rep->pi_remterm, 360);
  EXPECT_EQ(c.picl_members, nullptr) << "without cluster details the members are released";
}

// A representative with a balloon takes the summed payments of its balloon members instead of a
// schedule. Its plain member, scheduled after the balloon member raised the length to 60 months,
// writes 30 months of principal: the schedule grows to what is written.
TEST_F(SchedDeal, MembersWithBalloonsGiveTheirPaymentsOnly) {
  pool *rep = make({"REP", 1, 140000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
  rep->pi_balloon = 120;
  pool *plain = make({"SHORT", 1, 40000.0, 1.0, 5.5, 0.5, 360, 30, 330, 100.0, 100.0});
  pool *balloon = make({"BAL", 1, 100000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
  balloon->pi_balloon = 120; // 60 months to the balloon
  ASSERT_EQ(d.run([&] {
    cm_cluster_addto_pi_cluster(deal, rep, plain);
    cm_cluster_addto_pi_cluster(deal, rep, balloon); // newest first: scheduled first
    cm_calc_picluster_amort_sched(deal, rep);
  }), 0) << d.msg();
  EXPECT_EQ(rep->pi_clusterp->picl_sched_len, 0);
  EXPECT_TRUE(rep->pi_clusterp->picl_sched.empty());
  EXPECT_NEAR(rep->pi_curpmt, level_payment(100000.0, 300), 1e-9);
  cm_free_pip(deal, rep);
}

TEST_F(PoolDeal, OnlyPlainLevelPayOrInterestFirstPoolsCanBeScheduled) {
  struct Case {
    const char *reason;
    uint8_t amort_type;
    int32_t noamort, balloon;
    double curpmt;
    int expected;
  } cases[] = {
      {"level pay", 0, 0, 0, 0.0, 1},
      {"level pay with a payment and a balloon", 0, 0, 120, 500.0, 0},
      {"interest first without interest-only months", 2, 0, 0, 0.0, 1},
      {"interest first with interest-only months", 2, 12, 0, 0.0, 0},
      {"another amortisation type", 3, 0, 0, 0.0, 0},
  };
  pool *p = add({"P", 1, 1000.0, 1.0, 5.5, 0.5, 360, 300, 60, 100.0, 100.0});
  for (const Case &c : cases) {
    p->pi_amort_type = c.amort_type;
    p->pi_noamort_mos = c.noamort;
    p->pi_balloon = c.balloon;
    p->pi_curpmt = c.curpmt;
    EXPECT_EQ(cm_amort_sched_ok(deal, p), c.expected) << c.reason;
  }
}

} // namespace
