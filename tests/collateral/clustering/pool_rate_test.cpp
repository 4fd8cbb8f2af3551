// The rate implied by a pool's original balance, term and payment, and its three errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collateral/calculator/root_solver.h"
#include "collateral/clustering/pool_rate.h"
#include "deal/record/opened_deal.h"
#include "support/taking_trap.h"

namespace {

// Level payment that repays the balance in n periods at a per-period rate, the inverse of what the
// solver computes: 5000 at 0.01 over 12 periods gives about 444.24. The rate must not be 0, which
// would divide 0 by 0.
double annuity(double balance, double rate, int n) {
  const double f = std::pow(1.0 + rate, n);
  return balance * rate * f / (f - 1.0);
}

struct RateDeal {
  OpenedDeal d;
  // A constructor cannot use ASSERT_EQ, which returns from its function, so a failed setup is
  // reported but the test goes on.
  RateDeal() {
    OCMOMISC s = zero_settings();
    EXPECT_EQ(d.setup(&s), 0) << d.msg();
  }
};

TEST(PoolRate, SolvesTheRateBehindALevelPayment) {
  RateDeal t;
  struct Case {
    double balance;
    int32_t term;
    double rate;
  } cases[] = {{100000, 360, 0.005}, {250000, 180, 0.0025}, {5000, 12, 0.01}, {80000, 60, 0.015}};
  for (const Case &c : cases) {
    double rate = -1;
    ASSERT_EQ(t.d.run([&] { rate = cm_calc_pool_rate(t.d.deal, c.balance, c.term,
                                                       annuity(c.balance, c.rate, c.term)); }),
              0);
    EXPECT_NEAR(rate, c.rate, 1e-9) << c.balance;
  }
  // Payments that add up to the balance carry no interest: the bracket is the point 0.
  double rate = -1;
  ASSERT_EQ(t.d.run([&] { rate = cm_calc_pool_rate(t.d.deal, 1200, 12, 100); }), 0);
  EXPECT_EQ(rate, 0.0);
}

TEST(PoolRate, BadInputsAreFatalAndGiveNoRateWhenTaken) {
  RateDeal t;
  // Each row breaks one input; in the last, 12 x 83.33 = 999.96 falls short of the balance of
  // 1000.
  struct Case {
    double balance;
    int32_t term;
    double payment;
    const char *message;
  } cases[] = {
      {0.009, 360, 10, "CM_CALC_POOL_RATE: bad origbal"},
      {1000, 0, 10, "CM_CALC_POOL_RATE: bad origterm"},
      {1000, 12, 83.33, "CM_CALC_POOL_RATE: bad curpmt"},
  };
  for (const Case &c : cases) {
    ASSERT_NE(t.d.run([&] { cm_calc_pool_rate(t.d.deal, c.balance, c.term, c.payment); }), 0);
    EXPECT_NE(t.d.msg().find(c.message), std::string::npos) << t.d.msg();
    // The trap lives for one pass of the loop, so the next row's first call runs without it and is
    // fatal again.
    TakingTrap trap(t.d.deal);
    double rate = 0;
    ASSERT_EQ(t.d.run([&] { rate = cm_calc_pool_rate(t.d.deal, c.balance, c.term, c.payment); }),
              0);
    EXPECT_TRUE(trap.took(c.message));
    EXPECT_EQ(rate, MBS_NEWTON_FAIL);
  }
}

} // namespace
