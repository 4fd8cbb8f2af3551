// Prepayment speeds solved from balances, on the e2e pass-through's pool (400 million at 8.125 %
// gross, 357 months left of 360) after a run: the projection over the last months against the
// level-payment closed form, the single-pool solve recovering the speed that made a balance, the
// search bounds by unit with the deal's tolerance, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api/foundation/entry_shell.h"
#include "api/handle/passthru_run.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/conversion/pool_prep_rates.h"
#include "deal/items/tolerances.h"

namespace {

struct RunDeal : PassthruRun {
  pool *first_pool() const { return deal()->run.pools; }
};

// The balance after `months` of a level-payment loan of `term` months at the monthly rate r from
// age `age`, per unit of its balance then, with the monthly prepayment rate smm after each
// scheduled payment: the amortisation ratio of the annuity times the survival.
double closed_form(double r, int32_t term, int32_t age, int32_t months, double smm) {
  auto remaining = [&](int32_t k) { return std::pow(1.0 + r, term) - std::pow(1.0 + r, k); };
  return remaining(age + months) / remaining(age) * std::pow(1.0 - smm, months);
}

TEST(PoolPrepRates, ProjectionAndSingleSpeedSolve) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_GE(d.h->ocmo_run_stage, 4) << d.last_error();
  pool *pip = d.first_pool();
  ASSERT_NE(pip, nullptr);
  pool *list[2] = {pip, nullptr};
  double projected = 0.0, solved = 0.0;
  ASSERT_EQ(ocmo_entry(d.h, "test", [&] {
              mb *block = cmo_temp_mb_alloc(d.deal());
              cm_initpcpmbp(d.deal(), block);
              block->hd.mb_prp_type = 2;
              pools_prep_ctx ctx{d.deal(), block, -3, 0, 0, list};
              projected = cm__do_pools_prep_rate(&ctx, 6.0);
              cmo_mb_free_record(d.deal(), &block);
            }),
            0)
      << d.last_error();
  const double smm = 1.0 - std::pow(0.94, 1.0 / 12.0);
  const double expected =
      pip->pi_curbal * closed_form((pip->pi_wac + pip->pi_servfee) / 1200.0, 360, 0, 3, smm);
  EXPECT_NEAR(projected, expected, 1e-6 * expected);
  // The balance three months ago from which 6 CPR gives today's: the projection is linear in it.
  const double earlier = pip->pi_curbal * pip->pi_curbal / projected;
  ASSERT_EQ(ocmo_entry(d.h, "test", [&] { solved = cm_calc_prep_rate(d.deal(), pip, 3, earlier, 2); }), 0)
      << d.last_error();
  EXPECT_NEAR(solved, 6.0, 1e-4);
}

TEST(PoolPrepRates, EmptyPoolListHasNoBalance) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  pool *none[1] = {nullptr};
  double total = -1.0;
  ASSERT_EQ(ocmo_entry(d.h, "test", [&] {
              mb *block = cmo_temp_mb_alloc(d.deal());
              pools_prep_ctx ctx{d.deal(), block, 0, 3, 0, none};
              total = cm__do_pools_prep_rate(&ctx, 50.0);
              cmo_mb_free_record(d.deal(), &block);
            }),
            0);
  EXPECT_EQ(total, 0.0);
}

TEST(PoolPrepRates, SearchBoundsByUnit) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  struct Case {
    int32_t units;
    double lo, hi, tol;
  } cases[] = {{1, -100.0, 100.0, 0.001},     {2, -100.0, 100.0, 0.001},
               {4, -100.0, 100.0, 0.001},     {6, -100.0, 100.0, 0.001},
               {3, -50000.0, 50000.0, 0.1},   {5, -50000.0, 50000.0, 0.1},
               {7, -50000.0, 50000.0, 0.1}};
  d.deal()->tol.cmo_tolerance_defaults[CMO_TOL_PREPAY_SPEED] = 0.0;
  for (const Case &c : cases) {
    pools_prep_search s{};
    ASSERT_TRUE(cm_pools_prep_search(d.deal(), c.units, s)) << c.units;
    EXPECT_EQ(s.lo, c.lo) << c.units;
    EXPECT_EQ(s.hi, c.hi) << c.units;
    EXPECT_EQ(s.tol, c.tol) << c.units;
  }
  pools_prep_search s{};
  for (int32_t units : {0, 8, 9}) EXPECT_FALSE(cm_pools_prep_search(d.deal(), units, s)) << units;
  // A PREPAY_SPEED tolerance of 0.05 makes the solve's a tenth of it.
  d.deal()->tol.cmo_tolerance_defaults[CMO_TOL_PREPAY_SPEED] = 0.05;
  ASSERT_TRUE(cm_pools_prep_search(d.deal(), 2, s));
  EXPECT_DOUBLE_EQ(s.tol, 0.005);
}

// The pools solve recovers the speed that made a total and leaves each pool's projected factor:
// the closed-form balance three months on over the original balance; 0 without an original
// balance.
TEST(PoolPrepRates, PoolsSolveWritesProjectedFactors) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_GE(d.h->ocmo_run_stage, 4) << d.last_error();
  pool *pip = d.first_pool();
  pool *list[2] = {pip, nullptr};
  const double smm = 1.0 - std::pow(0.94, 1.0 / 12.0);
  const double target =
      pip->pi_curbal * closed_form((pip->pi_wac + pip->pi_servfee) / 1200.0, 360, 0, 3, smm);
  double speed = 0.0;
  ASSERT_EQ(ocmo_entry(d.h, "test", [&] {
              speed = cm_calc_pools_prep_rate(d.deal(), list, -3, 0, target, 2);
            }),
            0)
      << d.last_error();
  EXPECT_NEAR(speed, 6.0, 0.01);
  ASSERT_GT(pip->pi_origbal, 0.0);
  EXPECT_NEAR(pip->pi_proj_factor, target / pip->pi_origbal, 1e-5);
  EXPECT_LT(pip->pi_proj_factor, pip->pi_curbal / pip->pi_origbal);

  const double origbal = pip->pi_origbal;
  pip->pi_origbal = 0.0;
  ASSERT_EQ(ocmo_entry(d.h, "test", [&] {
              speed = cm_calc_pools_prep_rate(d.deal(), list, -3, 0, target, 2);
            }),
            0);
  pip->pi_origbal = origbal;
  EXPECT_EQ(pip->pi_proj_factor, 0.0);
}

TEST(PoolPrepRates, PoolsSolveRefusals) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  pool *list[2] = {d.first_pool(), nullptr};
  struct Case {
    int32_t startper, endper, units;
    std::string message;
  } cases[] = {
      {0, 0, 2, "CM_CALC_POOLS_PREP_RATE:  endper <= startper"},
      {-3, 0, 8, "CM_CALC_POOLS_PREP_RATE:  only SMM/CPR/PSA prepay speeds are supported (8)"},
  };
  for (const Case &c : cases) {
    EXPECT_NE(ocmo_entry(d.h, "test", [&] {
                cm_calc_pools_prep_rate(d.deal(), list, c.startper, c.endper, 1e8, c.units);
              }),
              0);
    EXPECT_EQ(d.last_error().substr(0, c.message.size()), c.message) << c.units;
  }
}

} // namespace
