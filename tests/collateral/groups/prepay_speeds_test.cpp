// The realised prepayment speed of a group: one month's speed from an amount in each unit, the
// current month from the group's vectors, PREPAY_SPEED's dispatch by months and unit, and the
// update file's history speeds of MAKECDU runs.
#include "collateral/groups/prepay_speeds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collateral/groups/monthly_deal.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"
#include "support/taking_trap.h"

namespace {

// The annual rate of a one-month rate, in percent.
double cpr_of(double smm) { return 100.0 * (1.0 - std::pow(1.0 - smm, 12)); }

struct PrepaySpeeds : MonthlyDeal {};

TEST_F(PrepaySpeeds, OneMonthFromAnAmount) {
  struct Case {
    int32_t unit;
    double amount, base, want;
    const char *why;
  } cases[] = {
      {1, 1.0, 100.0, 1.0, "an SMM of 0.01 is 1 percent"},
      {2, 50.0, 100.0, 100.0 * (1.0 - 1.0 / 4096.0), "SMM 0.5: 1 - 0.5^12"},
      {3, 50.0, 100.0, 100.0 * (1.0 - 1.0 / 4096.0) / 0.06, "PSA: the CPR over 6 percent"},
      {2, 1.0, 100.0, cpr_of(0.01), "CPR of SMM 0.01"},
      {2, 100.0, 100.0, 100.0, "everything prepaid"},
      {2, 1.0, 4e-5, 0.0, "a base below 5e-5"},
      {3, 1.0, 4e-5, 0.0, "the same in PSA"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_NEAR(cm_prep_amount_to_rate(deal, c.unit, c.amount, c.base), c.want, 1e-9);
  }
  TakingTrap trap(deal);
  cm_prep_amount_to_rate(deal, 4, 1.0, 100.0);
  EXPECT_TRUE(trap.took(std::string(CMO_MSG_PREP_AMOUNT_UNIT) + " (4)"));
}

// Period 1: balance 1000 down to 900; principal 100 of which 20 scheduled: 80 prepaid out of
// the 980 left after the scheduled principal.
TEST_F(PrepaySpeeds, CurrentMonthFromTheGroup) {
  mb &b = g->run.gp_mb;
  b.mb_vbalance[0] = 1000.0;
  b.mb_vbalance[1] = 900.0;
  b.mb_vprincipal[1] = 100.0;
  b.mb_vschedprincipal[1] = 20.0;
  deal->clock.collatper = 1;
  EXPECT_NEAR(cm_coll_prepay_rate(deal, 1, 2, 1), cpr_of(80.0 / 980.0), 1e-9);
  EXPECT_NEAR(cm_coll_prepay_rate(deal, 1, 1, 1), 100.0 * 80.0 / 980.0, 1e-9);
  EXPECT_EQ(cm_coll_prepay_rate(deal, 1, 2, 0), 0.0) << "no months";
}

TEST_F(PrepaySpeeds, DispatchRefusals) {
  struct Case {
    int32_t unit, months;
    const char *message;
  } cases[] = {
      {2, -1, "PREP_SPEED: # of months to average prepay speed must be >= 0 (2)"},
      {4, 1, "PREP_SPEED: only SMM/CPR/PSA prepay speeds are supported (4)"},
      {5, 3, "PREP_SPEED: only SMM/CPR/PSA/ABS prepay speeds are supported (5)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    TakingTrap trap(deal);
    EXPECT_EQ(cm_coll_prepay_rate(deal, 1, c.unit, c.months), 0.0);
    EXPECT_TRUE(trap.took(c.message)) << (trap.messages.empty() ? "" : trap.messages[0]);
  }
  deal->store.first_period_run = 1;
  EXPECT_EQ(cm_coll_prepay_rate(deal, 1, 2, 3), 0.0) << "the first-period run";
}

// Several months: a group with nothing left prepaid everything; a pool with a balance needs the
// run's per-pool balances.
TEST_F(PrepaySpeeds, SeveralMonthsOverThePools) {
  struct Case {
    int32_t unit;
    double want;
  } full[] = {{1, 1.0}, {2, 100.0}, {4, 100.0}, {3, 50000.0}};
  for (const Case &c : full) EXPECT_EQ(cm_coll_prepay_rate(deal, 1, c.unit, 3), c.want) << c.unit;
  pool *cash = nullptr, *loan = nullptr;
  ASSERT_EQ(d.run([&] {
              cash = cm_new_pip(deal);
              loan = cm_new_pip(deal);
            }),
            0);
  cash->pi_category = CMO_POOL_CAT_CASH;
  cash->pi_origbal = 1000.0;
  cash->pi_groupno = loan->pi_groupno = 1;
  deal->run.pools = cash;
  EXPECT_EQ(cm_coll_prepay_rate(deal, 1, 2, 3), 100.0) << "cash at factor 0 counts nothing";
  cash->pi_next = loan;
  loan->pi_origbal = 1000.0;
  TakingTrap trap(deal);
  EXPECT_EQ(cm_coll_prepay_rate(deal, 1, 2, 3), 0.0);
  EXPECT_TRUE(trap.took("Per-period balances of the pools (piinternalu_vbalance) for "
                        "cm_calc_preprate_irr is not supported yet"));
  deal->run.pools = nullptr;
  cm_free_pip(deal, cash);
  cm_free_pip(deal, loan);
}

// MAKECDU runs read the stored speeds: cells for 1, 3, 6, 9 and 12 months.
TEST_F(PrepaySpeeds, HistorySpeedsOfMakecduRuns) {
  deal->run.makecdu_mode = 1;
  const float cpr[5] = {6.0f, 7.0f, 8.0f, 9.0f, 99999.0f};
  const float psa[5] = {100.0f, 110.0f, 120.0f, 130.0f, 140.0f};
  std::copy(cpr, cpr + 5, g->group_cpr);
  std::copy(psa, psa + 5, g->group_psa);
  EXPECT_EQ(cm_coll_prepay_rate(deal, 1, 2, 3), 7.0);
  EXPECT_EQ(cm_coll_prepay_rate(deal, 1, 3, 9), 130.0);
  struct Case {
    int32_t unit, months;
    const char *message;
  } refusals[] = {
      {1, 1, "PREP_SPEED: only CPR/PSA are supported in MAKECDU"},
      {2, 2, "PREP_SPEED: only 1,3,6,9,12 month CPR/PSA supported in MAKECDU (2)"},
      {2, 12, "PREP_SPEED: cpr/psa not calculated in MAKECDU"},
  };
  for (const Case &c : refusals) {
    SCOPED_TRACE(c.message);
    TakingTrap trap(deal);
    cm_coll_prepay_rate(deal, 1, c.unit, c.months);
    EXPECT_TRUE(trap.took(c.message));
  }
  deal->paid_down_date = 99999999;
  EXPECT_EQ(cm_coll_prepay_rate(deal, 1, 2, 1), 0.0) << "paid down without a date";
}

} // namespace
