// The optimal coupon on the tranches of TRCOUPONS (A: one block of 5,000,000 at 5, DELAY 24,
// paying the 25th from 20240225; B: blocks at 5.25 and 6), with the statistics' vectors set by
// hand on the handle. A floating A whose block has no current rate gives interest / balance,
// annualised by the block's 30/360 accrual days (30 for a monthly block) over 360.
#include "api/support/optimal_coupon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_dates.h"
#include "deal/items/blocks.h"
#include "util/deal_daycount.h"

namespace {

constexpr int32_t kA = 1, kB = 2;
constexpr double kNone = CMO_OPTIMAL_COUPON_NONE;
constexpr int32_t kMatures = 3;

// The handle's statistics vectors, periods 0 to 3, and what the test changes on the handle, put
// back when the test ends (the handle owns none of the vectors).
struct OptimalDeal : RequestDeal {
  std::vector<double> interest{0.0, 4000.0, 5000.0, 7500.0};
  std::vector<double> notional{1.5e6, 1e6, 0.5e6, 0.25e6};
  std::vector<double> balance{2e6, 1.6e6, 1.2e6, 0.8e6};
  std::vector<double> optimal{0.0, 1000.0, 2500.0, 0.0};
  std::vector<double> accrued{0.0, 1e6, 2e6, 0.0};
  std::vector<double> begnotional{0.0, 4e6, 0.0, 0.0};
  std::vector<double> surplus{0.0, 0.0, 1000.0, 0.0};
  std::vector<int32_t> int_codes;
  OCMO saved;

  OptimalDeal() : RequestDeal("TRCOUPONS"), saved(*d.h) {
    OCMO &h = *d.h;
    h.ocmot_matures = kMatures;
    h.ocmot_trancheno = kB;
    h.ocmot_vinterest = interest.data();
    h.ocmot_vnotional_bal = notional.data();
    h.ocmot_vbalance = balance.data();
    int_codes.assign(static_cast<size_t>(h.ocmo_max_trancheno + 1), 0);
  }
  ~OptimalDeal() {
    OCMO &h = *d.h;
    h.ocmo_open_mode = saved.ocmo_open_mode;
    h.ocmot_matures = saved.ocmot_matures;
    h.ocmot_trancheno = saved.ocmot_trancheno;
    h.ocmot_vinterest = saved.ocmot_vinterest;
    h.ocmot_vnotional_bal = saved.ocmot_vnotional_bal;
    h.ocmot_vbalance = saved.ocmot_vbalance;
    h.ocmot_voptimalinterest = saved.ocmot_voptimalinterest;
    h.ocmot_vaccruedprincipal = saved.ocmot_vaccruedprincipal;
    h.ocmot_vbegnotional_bal = saved.ocmot_vbegnotional_bal;
    h.ocmot_vkind[24] = saved.ocmot_vkind[24];
    h.ocmo_tr_int_code = saved.ocmo_tr_int_code;
    if (h.ocmo_tr_kind) h.ocmo_tr_kind[kA] = 0;
  }
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  block &blk(int trno, int k) {
    trblk *link = tr(trno).t_blocks;
    while (k-- > 0) link = link->next;
    return *link->blk;
  }
  // A floats with no current rate: its coupon is the ratio of interest to balance.
  void float_a() {
    blk(kA, 0).blk_float = 1;
    blk(kA, 0).blk_curcpn = 0.0;
  }
  double coupon(int32_t trno, int32_t period) {
    return cmo_calc_optimal_coupon(d.deal(), d.h, trno, period);
  }
};

// interest / balance over a 30-day month of a 360-day year, in percent.
double monthly(double interest, double balance) { return interest / balance * 360.0 / 30.0 * 100.0; }

// A floating tranche in a projection period, by open mode and the vectors the handle holds.
TEST(OptimalCoupon, FloatingTrancheFromInterestAndBalance) {
  struct Case {
    int32_t mode, period;
    bool surplus_of_a, optimal, accrued_kind, beg_notional;
    double expected;
    const char *why;
  } cases[] = {
      {0, 2, false, false, false, false, monthly(5000.0, 1e6),
       "5000 on 1,000,000 over 30 days of 360 gives 6.0; the end-of-period notional one back"},
      {0, 1, false, false, false, false, monthly(4000.0, 1.5e6), "period 1 reads entry 0"},
      {0, 0, false, false, false, false, 0.0, "period 0 gives 0"},
      {0, 4, false, false, false, false, kNone, "beyond ocmot_matures"},
      {0, 2, true, false, false, false, monthly(4000.0, 1e6),
       "the SURPLUS of the statistics' own tranche is taken off"},
      {3, 2, false, false, false, false, monthly(5000.0, 1.6e6),
       "opened on one agency pool: the BALANCE, one back"},
      {2, 2, false, true, false, false, monthly(2500.0, 1e6), "mode 2 reads OPTIMALINTEREST"},
      {2, 2, false, false, false, false, kNone, "mode 2 without optimal-interest results"},
      {0, 2, false, false, true, false, monthly(5000.0, 2e6),
       "a collateral tranche's ACCRUEDPRINCIPAL, not moved back"},
      {0, 1, false, false, false, true, monthly(4000.0, 4e6),
       "second kind 12: BEGNOTIONAL_BAL of the period itself"},
      {5, 2, false, false, false, false, kNone, "OCMODEAL_SEASONED_SCHED has no optimal coupon"},
      {4, 2, false, false, false, false, kNone, "nor has mode 4"},
      {11, 2, false, false, false, false, kNone, "nor a mode above 10"},
  };
  for (const Case &c : cases) {
    OptimalDeal t;
    OCMO &h = *t.d.h;
    t.float_a();
    h.ocmo_open_mode = c.mode;
    if (c.surplus_of_a) {
      h.ocmot_trancheno = kA;
      h.ocmot_vkind[24] = t.surplus.data();
    }
    if (c.optimal) h.ocmot_voptimalinterest = t.optimal.data();
    if (c.accrued_kind) {
      ASSERT_NE(h.ocmo_tr_kind, nullptr);
      h.ocmo_tr_kind[kA] = CMO_TK_COLLATERAL;
      h.ocmot_vaccruedprincipal = t.accrued.data();
    }
    if (c.beg_notional) {
      t.int_codes[kA] = 12;
      h.ocmo_tr_int_code = t.int_codes.data();
      h.ocmot_vbegnotional_bal = t.begnotional.data();
    }
    EXPECT_DOUBLE_EQ(t.coupon(kA, c.period), c.expected) << c.why;
  }
}

// The SURPLUS belongs to the tranche of the latest statistics only; a balance below 0.01, a
// missing balance vector and a mode-2 tranche kind without optimal interest give no coupon.
TEST(OptimalCoupon, FloatingTrancheWithoutACoupon) {
  OptimalDeal t;
  OCMO &h = *t.d.h;
  t.float_a();
  h.ocmot_vkind[24] = t.surplus.data(); // ocmot_trancheno is B
  EXPECT_DOUBLE_EQ(t.coupon(kA, 2), monthly(5000.0, 1e6));
  t.notional[1] = 0.005;
  EXPECT_EQ(t.coupon(kA, 2), kNone) << "a period balance of 0.005";
  h.ocmot_vnotional_bal = nullptr;
  EXPECT_EQ(t.coupon(kA, 2), kNone) << "no NOTIONAL_BAL vector";
  h.ocmo_open_mode = 2;
  h.ocmot_voptimalinterest = t.optimal.data();
  ASSERT_NE(h.ocmo_tr_kind, nullptr);
  h.ocmo_tr_kind[kA] = CMO_TK_COLLATERAL;
  EXPECT_EQ(t.coupon(kA, 2), kNone) << "a collateral tranche has no optimal interest";
}

// A quarterly block accrues 90 days; its balance is taken at the start of the quarter.
TEST(OptimalCoupon, QuarterlyBlockReadsTheBalanceAQuarterBack) {
  OptimalDeal t;
  t.float_a();
  block &b = t.blk(kA, 0);
  b.blk_cur_freq = 3;
  b.blk_cur_stage->stage_freq = 3;
  EXPECT_DOUBLE_EQ(t.coupon(kA, 3), 7500.0 / 1.5e6 * 360.0 / 90.0 * 100.0);
}

// Tranches that do not float, or float with known rates, have their coupon; blocks that differ
// in day count have none outside the current period; a VECTOR day count has none at all.
TEST(OptimalCoupon, CouponOfTheBlocks) {
  const double b_coupon = (3e6 * 5.25 + 1e6 * 6.0) / 4e6;
  struct Case {
    int32_t trno, period;
    bool float_a, a_rate, b_mixed, a_vector;
    double expected;
    const char *why;
  } cases[] = {
      {kA, 2, false, false, false, false, 5.0, "a fixed tranche in a projection period"},
      {kA, CMO_OPTIMAL_COUPON_CURPER, false, false, false, false, 5.0, "and in the current one"},
      {kB, 2, false, false, false, false, b_coupon, "two fixed blocks by their balances"},
      {kB, 2, false, false, true, false, kNone, "blocks of two day counts, a projection period"},
      {kB, CMO_OPTIMAL_COUPON_CURPER, false, false, true, false, b_coupon,
       "blocks of two day counts, the current period"},
      {kA, CMO_OPTIMAL_COUPON_CURPER, true, false, false, false, kNone,
       "the current period of a floating block without a rate"},
      {kA, CMO_OPTIMAL_COUPON_CURPER, true, true, false, false, 4.5,
       "the current period of a floating block with a rate"},
      {kA, 2, false, false, false, true, kNone, "a VECTOR day count"},
  };
  for (const Case &c : cases) {
    OptimalDeal t;
    if (c.float_a) t.float_a();
    if (c.a_rate) t.blk(kA, 0).blk_curcpn = 4.5;
    if (c.b_mixed) {
      auto dc = std::make_unique<daycount>();
      dc->method = DC_ACTUAL360;
      t.blk(kB, 1).blk_cur_stage->stage_daycount = std::move(dc);
    }
    if (c.a_vector) {
      auto dc = std::make_unique<daycount>();
      dc->method = DC_VECTOR;
      dc->vector = {DC_30360};
      t.blk(kA, 0).blk_cur_stage->stage_daycount = std::move(dc);
    }
    EXPECT_DOUBLE_EQ(t.coupon(c.trno, c.period), c.expected) << c.why;
  }
}

// OCMO_TRANCHE_OVERRIDE: the caller's interest and balance of the period itself, for the
// tranche named in the request record; in the current period a fixed block ahead of the
// floating one without a rate gives the tranche's coupon.
TEST(OptimalCoupon, CallersVectorsForANamedTranche) {
  struct Case {
    const char *name;
    int32_t period;
    bool vectors;
    double expected;
    const char *why;
  } cases[] = {
      {"A", 2, true, monthly(5000.0, 1.2e6), "the BALANCE of period 2 itself"},
      {"a", 2, true, monthly(5000.0, 1.2e6), "the name is matched upper-cased"},
      {"A", 2, false, kNone, "without the caller's vectors"},
      {"NOSUCH", 2, true, kNone, "a name that names no tranche"},
      {nullptr, 2, true, kNone, "no name"},
      {"A", CMO_OPTIMAL_COUPON_CURPER, true, kNone, "the vectors have no current period"},
  };
  for (const Case &c : cases) {
    OptimalDeal t;
    t.float_a();
    std::string name = c.name ? c.name : "";
    t.info().inpval_str = c.name ? name.data() : nullptr;
    if (!c.vectors) t.d.h->ocmot_vbalance = nullptr;
    EXPECT_DOUBLE_EQ(t.coupon(OCMO_TRANCHE_OVERRIDE, c.period), c.expected) << c.why;
    t.info().inpval_str = nullptr;
  }
  OptimalDeal t;
  t.blk(kB, 1).blk_float = 1;
  t.blk(kB, 1).blk_curcpn = 0.0;
  std::string name = "B";
  t.info().inpval_str = name.data();
  EXPECT_DOUBLE_EQ(t.coupon(OCMO_TRANCHE_OVERRIDE, CMO_OPTIMAL_COUPON_CURPER),
                   (3e6 * 5.25 + 1e6 * 0.0) / 4e6)
      << "B's fixed block comes first";
  t.info().inpval_str = nullptr;
  EXPECT_EQ(cmo_calc_optimal_coupon(t.d.deal(), nullptr, kA, 2), kNone) << "no handle";
}

} // namespace
