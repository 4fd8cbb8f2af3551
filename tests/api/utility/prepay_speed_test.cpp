// The public speed that explains pools' factors, on the e2e pass-through's pool after a run: a
// factor made by 6 CPR over three months is solved back, with the pool's starting balance and
// projected factor left set; a window of no months; the speed types refused.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api/handle/passthru_run.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_queries.h"
#include "api/ocmo_speeds.h"
#include "deal/items/pools.h"

namespace {

using RunDeal = PassthruRun;

// The balance ratio over `months` from age `from` of a level-payment loan of `term` months at
// the monthly rate r, prepaying smm a month after each scheduled payment.
double level_pay_ratio(double r, int32_t term, int32_t months, double smm, int32_t from = 0) {
  const double n = std::pow(1.0 + r, term);
  return (n - std::pow(1.0 + r, from + months)) / (n - std::pow(1.0 + r, from)) *
         std::pow(1.0 - smm, months);
}

TEST(PrepaySpeed, SolvesTheSpeedOfAFactor) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  pool *pip = d.deal()->run.pools;
  ASSERT_NE(pip, nullptr);
  pip->pi_next = nullptr;
  const double start_factor = 0.9;
  const double smm = 1.0 - std::pow(0.94, 1.0 / 12.0);
  const double ratio = level_pay_ratio((pip->pi_wac + pip->pi_servfee) / 1200.0, 360, 3, smm);
  pip->pi_factor_prev = start_factor;
  pip->pi_factor = start_factor * ratio;
  const double speed = ocmo_prepay_speed(d.h, 3, 12, pip);
  EXPECT_NEAR(speed, 6.0, 0.01) << d.last_error();
  EXPECT_DOUBLE_EQ(pip->pi_curbal, pip->pi_origbal * start_factor);
  EXPECT_NEAR(pip->pi_proj_factor, pip->pi_factor, 1e-6);
}

// The caller's lag moves the window back: on a loan ten months old, a lag of two months solves
// the factor over ages 5 to 8, where its scheduled principal differs from ages 7 to 10.
TEST(PrepaySpeed, TheCallersLagEndsTheWindowEarlier) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  pool *pip = d.deal()->run.pools;
  ASSERT_NE(pip, nullptr);
  pip->pi_next = nullptr;
  pip->pi_wala = pip->pi_pars_wala = 0;
  pip->pi_origterm = 360;
  pip->pi_remterm = 350;
  const double smm = 1.0 - std::pow(0.94, 1.0 / 12.0);
  const double r = (pip->pi_wac + pip->pi_servfee) / 1200.0;
  pip->pi_factor_prev = 0.9;
  pip->pi_factor = 0.9 * level_pay_ratio(r, 360, 3, smm, 5);
  d.h->ocmo_prepay_speed_lag = 2;
  EXPECT_NEAR(ocmo_prepay_speed(d.h, 3, 12, pip), 6.0, 0.01) << d.last_error();
  d.h->ocmo_prepay_speed_lag = 0;
  EXPECT_GT(std::fabs(ocmo_prepay_speed(d.h, 3, 12, pip) - 6.0), 0.01)
      << "the window at the current period sees other scheduled principal";
}

TEST(PrepaySpeed, WindowsAndSpeedTypes) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  EXPECT_EQ(ocmo_prepay_speed(d.h, 0, 99, nullptr), 9999999.0) << "no months: nothing is checked";
  EXPECT_EQ(ocmo_prepay_speed(d.h, -2, 12, nullptr), 9999999.0);
  struct Case {
    int32_t speed_type;
    std::string message;
  } cases[] = {
      {10, "OCMO_PREPAY_SPEED: speed_type not supported!"},
      {20, "OCMO_PREPAY_SPEED: speed_type not supported!"},
      {18, "CM_CALC_POOLS_PREP_RATE:  only SMM/CPR/PSA prepay speeds are supported (8)"},
      {19, "CM_CALC_POOLS_PREP_RATE:  only SMM/CPR/PSA prepay speeds are supported (9)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ocmo_prepay_speed(d.h, 3, c.speed_type, d.deal()->run.pools), 0.0);
    EXPECT_EQ(d.last_error().substr(0, c.message.size()), c.message) << c.speed_type;
  }
}

// A line without an original balance adds its bare factor to the target, unless it is cash: an
// empty set of pools reaches a target of 0 only, so a cash line at 0 is solved and a loan is not.
TEST(PrepaySpeed, LinesWithoutOriginalBalance) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  pool line = *d.deal()->run.pools;
  line.pi_next = nullptr;
  line.pi_origbal = 0.0;
  line.pi_factor = 0.5;
  line.pi_category = CMO_POOL_CAT_CASH;
  EXPECT_NE(ocmo_prepay_speed(d.h, 3, 12, &line), 9999999.0) << d.last_error();
  line.pi_category = 0;
  EXPECT_EQ(ocmo_prepay_speed(d.h, 3, 12, &line), 9999999.0) << d.last_error();
}

} // namespace
