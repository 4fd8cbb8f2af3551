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

// The balance ratio over `months` of a new level-payment loan of `term` months at the monthly
// rate r, prepaying smm a month after each scheduled payment.
double level_pay_ratio(double r, int32_t term, int32_t months, double smm) {
  const double n = std::pow(1.0 + r, term);
  return (n - std::pow(1.0 + r, months)) / (n - 1.0) * std::pow(1.0 - smm, months);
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
