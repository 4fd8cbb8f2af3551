// ocmo_stats on cash flows the caller hands in (the override vectors) and on the caller's
// parameter record: the results of each mode computed here from the stream, the refusals in
// their order, and the run stage the call leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analytics/stats_fixture.h"
#include "api/ocmo_stats.h"
#include "support/taking_trap.h"

namespace {

constexpr double NC = 9999999.0;

// A level-pay override stream of 36 months at 6 percent from 1000, paid from 24 days after
// settlement monthly (delay 24 on the 30/360 calendar gives the fixture's pay dates), accrued
// for 10 days of the first month's interest.
struct OverrideDeal : StatsDeal {
  std::vector<double> prin, intr;
  OverrideDeal() {
    level_stream(36, 6.0);
    prin = principal;
    intr = interest;
    handle.ocmo_run_stage = 5; // as after an earlier statistics call
    handle.ocmo_ntranches = 1;
    handle.ocmot_vprincipal = prin.data();
    handle.ocmot_vinterest = intr.data();
    handle.ocmot_matures = 36;
    handle.ocmot_delay_days = 24;
    handle.ocmot_accrued_days = 10;
    handle.ocmo_stats_force_daycount_method = -2; // the handle's defaults: as the cash flows
    handle.ocmo_stats_force_businessday_method = -2;
  }
  double accrued() const { return intr[1] * 10.0 / 30.0; }
  int stats(int mode, double value, int trno = OCMO_TRANCHE_OVERRIDE) {
    return ocmo_stats(&handle, trno, 0.0, mode, value);
  }
};

TEST(OcmoStats, PriceThenYieldOverYields) {
  for (double y : {-4.0, 0.0, 5.5, 12.0}) {
    OverrideDeal d;
    ASSERT_EQ(d.stats(OCMOPY_YIELD, y), 0) << d.msg();
    const double full = d.hand_price(y, 2);
    EXPECT_NEAR(d.handle.ocmot_full_amount, full, 1e-9 * full) << y;
    EXPECT_NEAR(d.handle.ocmot_price_amount, full - d.accrued(), 1e-9 * full) << y;
    EXPECT_NEAR(d.handle.ocmot_full_price, full * 100.0 / 1000.0, 1e-9) << y;
    EXPECT_EQ(d.handle.ocmot_yield, y);
    const double price = d.handle.ocmot_price;
    ASSERT_EQ(d.stats(OCMOPY_PRICE, price), 0) << d.msg();
    EXPECT_NEAR(d.handle.ocmot_yield, y, 1e-6) << y;
    EXPECT_EQ(d.handle.ocmo_run_stage, 5);
  }
}

TEST(OcmoStats, PriceFormsOfEachModeAndTheirYield) {
  struct Case {
    int mode;
    double value;
    double full_amount; // expected, with the accrued amount a = interest[1] x 10 / 30
  } cases[] = {{OCMOPY_PRICE_AMOUNT, 990.0, 990.0 + 50.0 / 30.0},
               {OCMOPY_FULL_AMOUNT, 990.0, 990.0},
               {OCMOPY_PRICE, 101.5, 1015.0 + 50.0 / 30.0},
               {OCMOPY_FULL_PRICE, 101.5, 1015.0}};
  for (const Case &c : cases) {
    OverrideDeal d;
    ASSERT_NEAR(d.accrued(), 50.0 / 30.0, 1e-12); // 1000 x 0.5 % x 10 / 30
    ASSERT_EQ(d.stats(c.mode, c.value), 0) << d.msg();
    EXPECT_NEAR(d.handle.ocmot_full_amount, c.full_amount, 1e-9) << c.mode;
    EXPECT_NEAR(d.handle.ocmot_price_amount, c.full_amount - d.accrued(), 1e-9) << c.mode;
    EXPECT_NEAR(d.handle.ocmot_accrued_pct, d.accrued() * 100.0 / 1000.0, 1e-12);
    EXPECT_NEAR(d.hand_price(d.handle.ocmot_yield, 2), c.full_amount, 1e-6) << c.mode;
  }
}

TEST(OcmoStats, RiskMeasuresAndAverageLife) {
  OverrideDeal d;
  const double y = 6.5;
  ASSERT_EQ(d.stats(OCMOPY_YIELD, y), 0) << d.msg();
  const double p = d.hand_price(y, 2), h = 1e-4;
  const double fd = -(d.hand_price(y + h, 2) - d.hand_price(y - h, 2)) / (2 * h * p) * 100.0;
  EXPECT_NEAR(d.handle.ocmot_mod_duration, fd, 1e-4);
  const double b = 1.0 + y / 200.0;
  double s2 = 0.0, tw = 0.0;
  for (int32_t i = 1; i <= 36; ++i) {
    const double t = StatsDeal::t_of(i);
    s2 += t * (t + 0.5) * d.cashflow[i] / std::pow(b, 2 * t);
    tw += t * d.prin[i];
  }
  EXPECT_NEAR(d.handle.ocmot_convexity, s2 / (p * b * b) / 100.0, 1e-10);
  EXPECT_NEAR(d.handle.ocmot_wal, tw / 1000.0, 1e-12);
  EXPECT_NEAR(d.handle.ocmot_wal_3, tw / 1000.0, 1e-12); // the principal-vector life
  // No money figures without a tranche.
  EXPECT_EQ(d.handle.ocmot_netmoney, NC);
}

TEST(OcmoStats, CashFlowModeSetsThePositionOnly) {
  OverrideDeal d;
  d.prin[1] = d.prin[2] = 0.0; // principal from period 3, so the lockout is 3
  d.prin[3] += d.principal[1] + d.principal[2];
  d.handle.ocmo_run_stage = 5;
  ASSERT_EQ(d.stats(OCMOPY_CASHFLOWS, 0.0), 0) << d.msg();
  const OCMO &h = d.handle;
  EXPECT_DOUBLE_EQ(h.ocmot_balance, 1000.0);
  EXPECT_NEAR(h.ocmot_accrued, d.accrued(), 1e-12);
  EXPECT_EQ(h.ocmot_price, 0.0);
  EXPECT_EQ(h.ocmot_full_price, 0.0);
  for (double v : {h.ocmot_price_amount, h.ocmot_full_amount, h.ocmot_yield, h.ocmot_mod_duration,
                   h.ocmot_convexity, h.ocmot_netmoney, h.ocmot_disc_margin, h.ocmot_wal})
    EXPECT_EQ(v, NC);
  EXPECT_EQ(h.ocmot_lockout, 3);
  EXPECT_EQ(h.ocmot_last_prin_per, 36);
  EXPECT_EQ(h.ocmot_matures, 36);
  EXPECT_EQ(h.ocmo_run_stage, 5);
  // The balance was derived from the principal: balance[2] is all principal after period 2.
  EXPECT_NEAR(d.balance[2], 1000.0, 1e-9);
  EXPECT_EQ(h.ocmot_vbalance, d.balance.data());
}

TEST(OcmoStats, ModeOutsideTheTableLetThroughComputesNothing) {
  OverrideDeal d;
  d.handle.ocmo_select_ocmot_vect_default = 1;
  ASSERT_EQ(d.stats(12, 5.0), 0) << d.msg();
  EXPECT_EQ(d.handle.ocmot_price_amount, NC);
  EXPECT_EQ(d.handle.ocmot_yield, NC);
  EXPECT_EQ(d.handle.ocmot_mod_duration, NC);
  EXPECT_EQ(d.handle.ocmot_balance, 1000.0);
}

TEST(OcmoStats, RefusalsInTheirOrderLeaveTheStage) {
  struct Case {
    const char *message;
    int trno;
    int mode;
    double value;
    void (*arrange)(OverrideDeal &);
  } cases[] = {
      {"OCMO_STATS: attempt to use \"rump\" ocmo;", OCMO_TRANCHE_OVERRIDE, 5, 5.0,
       [](OverrideDeal &d) { d.handle.ocmo_parent_ocmop = &d.handle; }},
      {"OCMOPY_FILL_STATSPARAM can only be run with a tranche", -5, 10, 0.0, nullptr},
      {"OCMOPY_CALC_PRICE_OPTINT can only be run with a tranche", OCMO_TRANCHE_OVERRIDE, 11, 0.0,
       nullptr},
      {"OCMOPY_CALC_PRICE_OPTINT must use 0. as py_val", 1, 11, 1e-9, nullptr},
      {"OCMO_STATS: A previous call to OCMO_STATS is required to override tranche cashflows",
       OCMO_TRANCHE_OVERRIDE, 5, 5.0, [](OverrideDeal &d) { d.handle.ocmo_run_stage = 4; }},
      {"OCMO_STATS: You must provide a principal and interest vector when overriding tranche "
       "cashflows",
       OCMO_TRANCHE_OVERRIDE, 5, 5.0, [](OverrideDeal &d) { d.handle.ocmot_vinterest = nullptr; }},
      {"OCMO_STATS: Number of months of overridden tranche cashflows too long for internal "
       "vectors",
       OCMO_TRANCHE_OVERRIDE, 5, 5.0, [](OverrideDeal &d) { d.handle.ocmot_matures = 57; }},
      {"OCMO_STATS: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD", 1, 5, 5.0,
       [](OverrideDeal &d) { d.handle.ocmo_run_stage = 3; }},
      {"OCMO_STATS:  cannot get tranche number 0;  deal has no residual", 0, 5, 5.0, nullptr},
      {"OCMO_STATS:  tranche number 2 > ntranches 1 ", 2, 5, 5.0, nullptr},
      {"OCMO_STATS:  For deal", 1, 5, 5.0,
       [](OverrideDeal &d) {
         // The latest update carries only group 5: tranche 1's block in group 0 is behind it.
         d.deal.clock.latest_cdu_partial = 1;
         d.deal.clock.partial_cdu_groups = {5};
       }},
      {"OCMO_STATS: CFCORES do not support forced daycount method as OCMO_DAYCOUNT_VECTOR", 1, 5,
       5.0, [](OverrideDeal &d) { d.handle.ocmo_stats_force_daycount_method = 71; }},
      {"OCMO_STATS:  bad price/yield mode", OCMO_TRANCHE_OVERRIDE, 12, 5.0, nullptr},
      {"OCMO_STATS:  bad price/yield mode", OCMO_TRANCHE_OVERRIDE, 9, 5.0, nullptr},
  };
  for (const Case &c : cases) {
    OverrideDeal d;
    if (c.arrange) c.arrange(d);
    const int32_t stage = d.handle.ocmo_run_stage;
    EXPECT_NE(d.stats(c.mode, c.value, c.trno), 0) << c.message;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    EXPECT_EQ(d.handle.ocmo_run_stage, stage) << c.message;
    d.handle.ocmo_parent_ocmop = nullptr;
  }
}

TEST(OcmoStats, RefusalsTakenByATrapStopTheWork) {
  // Each refusal comes back here: the call stops before it would read what the check guarded
  // (missing vectors, a run longer than the block, a tranche that does not exist).
  struct Case {
    const char *message;
    int trno;
    void (*arrange)(OverrideDeal &);
  } cases[] = {
      {"You must provide a principal and interest vector", OCMO_TRANCHE_OVERRIDE,
       [](OverrideDeal &d) { d.handle.ocmot_vprincipal = nullptr; }},
      {"too long for internal vectors", OCMO_TRANCHE_OVERRIDE,
       [](OverrideDeal &d) { d.handle.ocmot_matures = 400; }},
      {"tranche number 9 > ntranches 1", 9, nullptr},
  };
  for (const Case &c : cases) {
    OverrideDeal d;
    if (c.arrange) c.arrange(d);
    TakingTrap trap(&d.deal);
    EXPECT_EQ(d.stats(OCMOPY_YIELD, 5.0, c.trno), 0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
    EXPECT_EQ(d.handle.ocmot_full_amount, NC) << c.message;
    EXPECT_EQ(d.handle.ocmot_yield, NC) << c.message;
  }
}

TEST(OcmoStats, TrancheNumberCheckedWithoutErrorChecking) {
  OverrideDeal d;
  d.error_record.errchk_level = -1;
  EXPECT_NE(d.stats(OCMOPY_YIELD, 5.0, 7), 0);
  EXPECT_NE(d.msg().find("OCMO_STATS:  tranche number 7 > ntranches 1 "), std::string::npos)
      << d.msg();
}

TEST(OcmoStats, ParameterRecordStream) {
  // Three flows of 100 on 20240215, 20240315 and 20240415 discounted from 20240115.
  StatsDeal d;
  d.stream(0.0, {}, 0.0);
  ocmot_statsparam rec;
  std::vector<double> flows = {0.0, 100.0, 100.0, 100.0};
  rec.sp_start_date = 20240115;
  rec.sp_nper = 3;
  rec.sp_vcashflow = flows.data();
  rec.sp_vdates = {0, 20240215, 20240315, 20240415};
  rec.sp_pybasis = 300.0;
  d.handle.ocmot_statsparam = &rec;
  d.handle.ocmo_stats_force_daycount_method = -2;
  d.handle.ocmo_stats_force_businessday_method = -2;
  ASSERT_EQ(ocmo_stats(&d.handle, OCMO_TRANCHE_STATSPARAM, 0.0, OCMOPY_YIELD, 8.0), 0) << d.msg();
  double pv = 0.0;
  for (int i = 1; i <= 3; ++i) pv += 100.0 / std::pow(1.04, 2.0 * 30.0 * i / 360.0);
  EXPECT_NEAR(d.handle.ocmot_full_amount, pv, 1e-9);
  EXPECT_NEAR(d.handle.ocmot_full_price, pv / 3.0, 1e-9);
  EXPECT_EQ(d.handle.ocmot_balance, 300.0);
  // Without a record the call falls back to the cash-flow mode.
  d.handle.ocmot_statsparam = nullptr;
  ASSERT_EQ(ocmo_stats(&d.handle, OCMO_TRANCHE_STATSPARAM, 0.0, OCMOPY_YIELD, 8.0), 0);
  EXPECT_EQ(d.handle.ocmot_price, 0.0);
  EXPECT_EQ(d.handle.ocmot_full_amount, NC);
}

} // namespace
