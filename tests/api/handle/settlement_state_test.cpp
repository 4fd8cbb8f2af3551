// The settlement state of a plain deal without update files (PLAINRUN, first pay date 25
// February 2024, pools paying from period 1) opened at its own settlement and seasoned: the
// period the clock's settlement state stands at, and the balances and the interest accrued at
// settlement that a run leaves in the handle and the statistics report.
#include <gtest/gtest.h>

#include "api/handle/settled_deal.h"
#include "api/ocmo_stats.h"
#include "clock/clock_setup.h"
#include "clock/deal_clock.h"

namespace {

struct SettledRun : SettledDeal {
  SettledRun(int32_t mode, long settle) : SettledDeal("PLAINRUN", mode, settle) {}
};

// The settlement state is the period before the run's first while the collateral starts with
// the run; a settlement two months into the collateral's life (its first period 1, the run's 3:
// a collateral lag of 1) puts it at the collateral's first period, however late settlement is.
TEST(SettlementState, ClockStandsAtTheBaseOfTheKnownPeriods) {
  struct Case {
    const char *reason;
    int32_t mode;
    long settle;
    int32_t startper, settlement_state;
  } cases[] = {
      {"the deal's own settlement, 30 January", 0, 0, 1, 0},
      {"seasoned to 30 March", 1, 20240330, 3, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    SettledRun r(c.mode, c.settle);
    ASSERT_NE(r.h, nullptr);
    ASSERT_EQ(r.deal()->clock.startper, c.startper);
    cm_date0(r.deal());
    EXPECT_EQ(r.deal()->curper, c.settlement_state);
    EXPECT_EQ(r.deal()->curdate, cm_curper_to_deal_paydate(r.deal(), c.settlement_state));
    EXPECT_EQ(r.deal()->clock.collatper, c.settlement_state - c.startper + 1);
  }
}

// A run of the deal hands each tranche its balance at settlement, the deal file's, and the
// interest accrued on it: both settlements fall on the 30th, 29 days into the accrual period that
// starts on the 1st (pay day 25, delay 24) by the 30/360 day count (SIA Standard Formulas:
// (D2 - D1) + 30 (M2 - M1) + 360 (Y2 - Y1)); the statistics take the same accrued amount.
TEST(SettlementState, RunsGiveTheAccruedInterestAtSettlement) {
  const double balances[4] = {0.0, 5'000'000.0, 3'000'000.0, 2'000'000.0};
  const double coupons[4] = {0.0, 5.0, 5.25, 5.5};
  for (long settle : {20240130L, 20240330L}) {
    SCOPED_TRACE(settle);
    SettledRun r(1, settle);
    ASSERT_NE(r.h, nullptr);
    r.run(6.0);
    ASSERT_EQ(r.h->ocmo_run_stage, 4);
    for (int32_t t = 1; t <= 3; ++t) {
      SCOPED_TRACE(t);
      const double accrued = balances[t] * coupons[t] / 100.0 * 29.0 / 360.0;
      EXPECT_NEAR(r.h->ocmo_tr_start_bal[t], balances[t], 1e-6);
      EXPECT_NEAR(r.h->ocmo_tr_accrued[t], accrued, 1e-6);
      ASSERT_EQ(ocmo_stats(r.h, t, 0.0, OCMOPY_YIELD, 5.0), 0);
      EXPECT_EQ(r.h->ocmot_accrued_days, 29);
      EXPECT_NEAR(r.h->ocmot_accrued, accrued, 1e-6);
    }
  }
}

} // namespace
