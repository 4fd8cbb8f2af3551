// One group's share of a balance-weighted rate: group 1 starts period 2 with
// 1000 and ends it with 800; its net rate amounts are 5 in period 2 (6 % on
// 1000) and 6 in period 3 (9 % on 800), its due-date amount 5 with 200 prepaid
// from the due date (7.5 % on 800).
#include "collateral/groups/coll_rate_weights.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/groups/posting_fixture.h"
#include "deal/record/deal_alloc.h"
#include "support/taking_trap.h"

namespace {

struct CollRateWeights : PoolPosting {
  std::vector<double **> made;

  void SetUp() override {
    PoolPosting::SetUp();
    deal->clock.collatper = 2;
    deal->front.uses_coll_netrate_mtgdue = 1;
    double *bal = g1->run.gp_mb.mb_vbalance;
    for (int32_t p = 0; p < kCells; ++p)
      bal[p] = 0.0;
    bal[1] = 1000.0;
    bal[2] = 800.0;
    vec(&group_run::GP_vnetrate_amt)[2] = 5.0;
    vec(&group_run::GP_vnetrate_amt)[3] = 6.0;
    vec(&group_run::GP_vnetrate_mtgdue_amt)[2] = 5.0;
    vec(&group_run::GP_vratedue_ovrd)[2] = 200.0;
  }
  void TearDown() override {
    for (double **v : made)
      cmo_release(deal, *v);
    PoolPosting::TearDown();
  }
  double *vec(double *group_run::*v) {
    if (!(g1->run.*v)) {
      g1->run.*v = cmo_alloc_vector<double>(deal, kCells);
      made.push_back(&(g1->run.*v));
    }
    return g1->run.*v;
  }
};

// The sums start at 1 and 10 so that the test sees the share added, not set.
TEST_F(CollRateWeights, ShareByBasis) {
  struct Case {
    int32_t asof;
    double rate_sum, weight_sum;
    const char *what;
  } cases[] = {
      {CMO_RATE_ASOF_PREV_BAL, 1 + 6.0 * 1000, 10 + 1000,
       "current rate on the start balance"},
      {CMO_RATE_ASOF_MTGDUE, 1 + 7.5 * 800, 10 + 800,
       "due-date rate on the balance less prepayments"},
      {CMO_RATE_ASOF_END, 1 + 9.0 * 800, 10 + 800,
       "next period's rate on the end balance"},
  };
  for (const Case &c : cases) {
    double rate_sum = 1, weight_sum = 10;
    ASSERT_EQ(d.run([&] {
      cmsymblfunc_coll_rate(deal, 1, 0, 0, c.asof, &rate_sum, &weight_sum);
    }),
              0)
        << d.msg();
    EXPECT_NEAR(rate_sum, c.rate_sum, 1e-9) << c.what;
    EXPECT_NEAR(weight_sum, c.weight_sum, 1e-9) << c.what;
  }
  double rate_sum = 0;
  ASSERT_EQ(d.run([&] {
    cmsymblfunc_coll_rate(deal, 1, 0, 0, 0, &rate_sum, nullptr);
  }),
            0);
  EXPECT_NEAR(rate_sum, 6000, 1e-9) << "the weight sum may be left out";
}

TEST_F(CollRateWeights, PaidDownGroupAddsNothing) {
  g1->run.gp_mb.mb_vbalance[1] = 0.0004;
  double rate_sum = 0, weight_sum = 0;
  ASSERT_EQ(d.run([&] {
    cmsymblfunc_coll_rate(deal, 1, 0, 0, 0, &rate_sum, &weight_sum);
  }),
            0);
  EXPECT_EQ(rate_sum, 0.0);
  EXPECT_EQ(weight_sum, 0.0);
  g1->run.gp_mb.mb_vbalance[1] = 1000.0;
  vec(&group_run::GP_vratedue_ovrd)[2] = 999.9996;
  ASSERT_EQ(d.run([&] {
    cmsymblfunc_coll_rate(deal, 1, 0, 0, 1, &rate_sum, &weight_sum);
  }),
            0);
  EXPECT_EQ(weight_sum, 0.0)
      << "a due-date base below 0.0005 does not count either";
}

// A top deal whose pools need a child's cash flows marks its collateral cash flows used; a deal
// without the need, or a child deal, does not.
TEST_F(CollRateWeights, MarksChildCashFlowsUsed) {
  double rate_sum = 0;
  cmsymblfunc_coll_rate(deal, 1, 0, 0, 0, &rate_sum, nullptr);
  EXPECT_EQ(deal->syms.coll_cf_used, 0);
  deal->collat_cf_needed = 1;
  cmo parent;
  deal->parent = &parent;
  cmsymblfunc_coll_rate(deal, 1, 0, 0, 0, &rate_sum, nullptr);
  EXPECT_EQ(deal->syms.coll_cf_used, 0) << "a child deal";
  deal->parent = nullptr;
  cmsymblfunc_coll_rate(deal, 1, 0, 0, 0, &rate_sum, nullptr);
  EXPECT_EQ(deal->syms.coll_cf_used, 1);
  deal->syms.coll_cf_used = 2;
  cmsymblfunc_coll_rate(deal, 1, 0, 0, 0, &rate_sum, nullptr);
  EXPECT_EQ(deal->syms.coll_cf_used, 2) << "raised to at least 1, never lowered";
}

TEST_F(CollRateWeights, BadBasis) {
  TakingTrap trap(deal);
  double rate_sum = 0, weight_sum = 0;
  cmsymblfunc_coll_rate(deal, 1, 0, 0, 3, &rate_sum, &weight_sum);
  EXPECT_TRUE(trap.took("CMOSYMBL: Bad ASOF type, 3"));
  EXPECT_EQ(weight_sum, 0.0);
}

} // namespace
