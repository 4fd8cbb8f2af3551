// The calendar method: pay dates from the tranche's first block or from a start date and delay,
// year fractions by the day count, the modes' sums, the cut-off, the output block and the
// guards. Rate 0 in mode 1 sums t x cf, which shows each period's year fraction directly.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "analytics/stats/aux_vects.h"
#include "analytics/stats/calendar_stats.h"
#include "analytics/stats_fixture.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"
#include "util/calendar.h"

namespace {

constexpr double NC = 9999999.0;

// The year fraction of period i alone: the mode 1 sum at rate 0 of a unit flow in period i.
double t_at(StatsDeal &d, trp t, int32_t start, int32_t i, int32_t dc, int32_t delay = 0) {
  std::vector<double> cf(static_cast<size_t>(i + 1), 0.0);
  cf[static_cast<size_t>(i)] = 1.0;
  return cm_stats_docalc_using_calendar(&d.deal, t, CMO_CAL_TIME_PV, start, i, dc, nullptr,
                                        cf.data(), nullptr, 0.0, 12, delay, 0);
}

TEST(CalendarDates, StreamWithoutTrancheStartsAfterTheDelay) {
  // 20240115 + 30 days on the 30/360 calendar is 20240215; then 20240315, 20240415.
  StatsDeal d;
  struct Case {
    int32_t i;
    double t;
  } cases[] = {{1, 30.0 / 360.0}, {2, 60.0 / 360.0}, {3, 90.0 / 360.0}};
  for (const Case &c : cases)
    EXPECT_NEAR(t_at(d, nullptr, 20240115, c.i, 0, 30), c.t, 1e-15) << c.i;
}

TEST(CalendarDates, TranchePayDaysAndTheirMonthEnds) {
  // Pay day 31 under ACTUAL365: 31 January, 29 February (the 31st moved to the month's last
  // day), 31 March, 30 April; days counted from 1 January 2024.
  StatsDeal d;
  d.blk->blk_pay_at_payrule_dates = 0;
  d.blk->blk_base_stage.stage_payday = 31;
  struct Case {
    int32_t i;
    int32_t days;
  } cases[] = {{1, 30}, {2, 59}, {3, 90}, {4, 120}};
  for (const Case &c : cases)
    EXPECT_NEAR(t_at(d, d.tr, 20240101, c.i, 2), c.days / 365.0, 1e-15) << c.i;
}

TEST(CalendarDates, BlockSettlementLaterThanStartMovesTheStart) {
  StatsDeal d;
  d.blk->blk_settle_date = 20240110;
  EXPECT_NEAR(t_at(d, d.tr, 20240101, 1, 0), 15.0 / 360.0, 1e-15);
}

// A block whose terms change on 1 March 2024: ACTUAL365 before, ACTUAL360 from then on.
struct StagedDeal : StatsDeal {
  stage next;
  StagedDeal() {
    blk->blk_base_stage.stage_daycount = std::make_unique<daycount>();
    blk->blk_base_stage.stage_daycount->method = DC_ACTUAL365;
    next.stage_start_date = 20240301;
    next.stage_date = 20240301;
    next.stage_daycount = std::make_unique<daycount>();
    next.stage_daycount->method = DC_ACTUAL360;
    blk->blk_base_stage.stage_next = &next;
  }
  ~StagedDeal() { blk->blk_base_stage.stage_next = nullptr; }
};

TEST(CalendarDates, StagesGiveEachPeriodItsDayCount) {
  // 25 January, 25 February, 25 March, 25 April: 24, 55, 84, 115 actual days.
  StagedDeal d;
  struct Case {
    int32_t i;
    double t;
  } cases[] = {{1, 24.0 / 365}, {2, 55.0 / 365}, {3, 84.0 / 360}, {4, 115.0 / 360}};
  for (const Case &c : cases)
    EXPECT_NEAR(t_at(d, d.tr, 20240101, c.i, DC_VECTOR), c.t, 1e-15) << c.i;
}

TEST(CalendarDates, AverageLifeTakesStageDayCountsOnlyWithTheFlag) {
  // Principal 100 in period 4 (25 April) only: the life is that period's year fraction, 114
  // days on the 30/360 passed in, or 115 actual days over 360 by the stage with the flag 0x40.
  struct Case {
    int8_t flags;
    double life;
  } cases[] = {{0, 114.0 / 360}, {0x40, 115.0 / 360}, {-0x40, 115.0 / 360}};
  for (const Case &c : cases) {
    StagedDeal d;
    d.stream(100.0, {0.0, 0.0, 0.0, 100.0}, 0.0);
    d.deal.stats.stats_force_daycount_flags = c.flags;
    EXPECT_NEAR(cm_stats_docalc_using_calendar(&d.deal, d.tr, CMO_CAL_WAL, 20240101, 4, 0,
                                               nullptr, nullptr, &d.util, 0.0, 12, 0, 0),
                c.life, 1e-12)
        << int(c.flags);
  }
}

TEST(CalendarModes, SumsAtAYield) {
  // Monthly flows of 10 from 20240125 on; frequency 12 at 12 percent: base 1.01.
  StatsDeal d;
  std::vector<double> cf(13, 10.0);
  double pv = 0, s1 = 0, s2 = 0;
  for (int32_t i = 1; i <= 12; ++i) {
    const double t = StatsDeal::t_of(i);
    const double f = std::pow(1.01, 12.0 * t);
    pv += 10.0 / f;
    s1 += t * 10.0 / f;
    s2 += t * (t + 0.5) * 10.0 / f;
  }
  struct Case {
    int32_t mode;
    double expect;
  } cases[] = {{CMO_CAL_PV, pv}, {CMO_CAL_TIME_PV, s1}, {CMO_CAL_CONVEX_PV, s2}};
  for (const Case &c : cases)
    EXPECT_NEAR(cm_stats_docalc_using_calendar(&d.deal, d.tr, c.mode, 20240101, 12, 0, nullptr,
                                               cf.data(), nullptr, 12.0, 12, 0, 0),
                c.expect, 1e-11)
        << c.mode;
}

TEST(CalendarModes, OneYearAtTwelvePercentMonthly) {
  // No tranche, delay 360 days: the only flow is one 30/360 year after the start.
  StatsDeal d;
  std::vector<double> cf = {0.0, 100.0};
  EXPECT_NEAR(cm_stats_docalc_using_calendar(&d.deal, nullptr, CMO_CAL_PV, 20240101, 1, 0,
                                             nullptr, cf.data(), nullptr, 12.0, 12, 360, 0),
              100.0 / std::pow(1.01, 12), 1e-12);
}

TEST(CalendarModes, BasesAtAndBelowZero) {
  StatsDeal d;
  std::vector<double> cf = {0.0, 50.0, 50.0};
  auto value = [&](int32_t mode, double rate) {
    return cm_stats_docalc_using_calendar(&d.deal, d.tr, mode, 20240101, 2, 0, nullptr,
                                          cf.data(), nullptr, rate, 2, 0, 0);
  };
  EXPECT_EQ(value(CMO_CAL_PV, -200.0), NC);
  EXPECT_EQ(value(CMO_CAL_TIME_PV, -200.0), NC);
  EXPECT_EQ(value(CMO_CAL_TIME_PV, -300.0), NC);
  // Base -0.5: every discount factor is -(0.5^(2t)).
  const double expect = -50.0 / std::pow(0.5, 2 * StatsDeal::t_of(1)) -
                        50.0 / std::pow(0.5, 2 * StatsDeal::t_of(2));
  EXPECT_NEAR(value(CMO_CAL_PV, -300.0), expect, 1e-9);
}

TEST(CalendarModes, CutOffCountsSmallFlowsAsZero) {
  StatsDeal d;
  d.handle.ocmo_stats_cf_cutoff = 5.0;
  std::vector<double> cf = {0.0, 5.0, 5.5, 4.0};
  EXPECT_NEAR(cm_stats_docalc_using_calendar(&d.deal, d.tr, CMO_CAL_PV, 20240101, 3, 0, nullptr,
                                             cf.data(), nullptr, 0.0, 12, 0, 0),
              5.5, 1e-12);
}

TEST(CalendarModes, AverageLifeLeavesItsSideLives) {
  // Interest of the stream is positive, so the interest-weighted life is the positive one.
  StatsDeal d;
  d.stream(300.0, {100.0, 100.0, 100.0}, 12.0);
  const double t1 = StatsDeal::t_of(1), t2 = StatsDeal::t_of(2), t3 = StatsDeal::t_of(3);
  const double life = cm_stats_docalc_using_calendar(&d.deal, d.tr, CMO_CAL_WAL, 20240101, 3, 0,
                                                     nullptr, nullptr, &d.util, 0.0, 12, 0, 0);
  EXPECT_NEAR(life, (t1 + t2 + t3) / 3.0, 1e-12);
  EXPECT_NEAR(d.util.hd.mb_wal_prin, (t1 + t2 + t3) / 3.0, 1e-12);
  EXPECT_NEAR(d.util.hd.mb_wal_int, (3 * t1 + 2 * t2 + t3) / 6.0, 1e-12);
}

TEST(CalendarModes, DiscountFactorsStayInsideTheOutputBlock) {
  // A stream longer than the block writes its first 1236 factors and nothing past the end.
  StatsDeal d;
  const double *vdf = cm_setup_stats_calc_aux_vects(&d.deal, 0, 1);
  std::vector<double> cf(1301, 1.0);
  cm_stats_docalc_using_calendar(&d.deal, nullptr, CMO_CAL_PV, 20240101, 1300, 0, nullptr,
                                 cf.data(), nullptr, 12.0, 12, 0, 0);
  EXPECT_EQ(vdf[0], 1.0);
  EXPECT_NEAR(vdf[1], 1.0, 1e-15); // paid at the start itself (delay 0)
  EXPECT_NEAR(vdf[13], 1.0 / std::pow(1.01, 12), 1e-12);
  EXPECT_GT(vdf[CMO_STATS_AUX_NVALS - 1], 0.0);
  EXPECT_EQ(d.deal.stats.stats_vdf.size(), static_cast<size_t>(CMO_STATS_AUX_NVALS));
}

TEST(CalendarModes, OtherModes) {
  StatsDeal d;
  std::vector<double> cf = {0.0, 1.0};
  auto value = [&](int32_t mode, int32_t curve) {
    return cm_stats_docalc_using_calendar(&d.deal, d.tr, mode, 20240101, 1, 0, nullptr,
                                          cf.data(), nullptr, 5.0, 2, 0, curve);
  };
  EXPECT_EQ(value(7, 0), NC);
  EXPECT_EQ(value(-1, 0), NC);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(value(CMO_CAL_OPTINT_PV, 0), NC) << "the own coupon needs the stream's block";
  EXPECT_EQ(value(CMO_CAL_FILL, 0), 0.0) << "the fill pass: nothing to fill without a record";
  EXPECT_TRUE(trap.messages.empty());
}

// The price at the tranche's own coupon: the fixture's block pays monthly on the 25th from
// period 1, dated 25 December 2023, under 30/360. The stream's interest at 6% on its balance
// makes each coupon period's rate 6%, so a level stream priced from its dated date is at par,
// and settled 6 days later it gains the 6 days' interest: 1000 x 1.005 / 1.004.
struct OwnCoupon : StatsDeal {
  explicit OwnCoupon(int32_t n) {
    blk->b_first_pay_per = 1;
    blk->blk_dated_date = 20231225;
    for (int32_t i = 0; i <= n + 1; ++i)
      deal.stats.stats_vpaydates.push_back(addmo_yyyymmdd(20231225, i));
  }
  double price(int32_t start, const std::vector<double> &cf, trp t = nullptr, int32_t delay = 0) {
    return cm_stats_docalc_using_calendar(&deal, t, CMO_CAL_OPTINT_PV, start,
                                          static_cast<int32_t>(cf.size()) - 1, 0, nullptr,
                                          cf.data(), &util, 0.0, 12, delay, 0);
  }
};

TEST(CalendarModes, PriceAtTheOwnCoupon) {
  struct Case {
    const char *why;
    int32_t start;
    double optimal_over_interest; // 0: the stream keeps no optimal interest
    double price;
  } cases[] = {
      {"from the dated date: par", 20231225, 0.0, 1000.0},
      {"settled 6 days into the first coupon period", 20240101, 0.0, 1000.0 * 1.005 / 1.004},
      // Optimal interest at 7%: the 6% stream discounted at 7/12% a month.
      {"optimal interest before the interest", 20231225, 7.0 / 6.0, 0.0},
  };
  for (const Case &c : cases) {
    OwnCoupon d(3);
    d.level_stream(3, 6.0);
    std::vector<double> optimal;
    double expected = c.price;
    if (c.optimal_over_interest != 0.0) {
      for (double x : d.interest) optimal.push_back(x * c.optimal_over_interest);
      d.util.mb_voptimalinterest = optimal.data();
      for (int32_t i = 1; i <= 3; ++i) expected += d.cashflow[i] / std::pow(1.0 + 0.07 / 12, i);
    }
    std::vector<double> cf(d.cashflow.begin(), d.cashflow.begin() + 4);
    EXPECT_NEAR(d.price(c.start, cf, d.tr), expected, 1e-9) << c.why;
  }
}

// A quarterly coupon (periods 1 and 4 end coupon periods): a flow inside a coupon period earns
// simple interest from its start at the coupon period's rate, which the interest of the period
// ending it gives (three months of 6% on the balance before it); the factor compounds at the
// coupon date. A balance of 0 gives a rate of 0; a stream without stored pay dates, or a
// coupon period of no length, cannot be priced.
TEST(CalendarModes, PriceAtTheOwnCouponWithinACouponPeriod) {
  struct Case {
    const char *why;
    double balance;
    bool paydates;
    std::vector<double> factors; // 1 / vdf[i], i = 1..4
    double price;
  } cases[] = {
      {"quarterly at 6%", 1000.0, true,
       {1.005, 1.005 * 1.005, 1.005 * 1.01, 1.005 * 1.015},
       100.0 / 1.005 + 100.0 / (1.005 * 1.005) + 100.0 / (1.005 * 1.01) +
           100.0 / (1.005 * 1.015)},
      {"paid off: no coupon", 0.0, true, {1.0, 1.0, 1.0, 1.0}, 400.0},
      {"no stored pay dates", 1000.0, false, {}, NC},
  };
  for (const Case &c : cases) {
    OwnCoupon d(4);
    d.blk->blk_pay_at_payrule_dates = 0;
    d.blk->blk_base_stage.stage_payday = 25;
    d.blk->blk_base_stage.stage_freq = 3;
    d.stream(c.balance, {0.0, 0.0, 0.0, 0.0}, 6.0);
    d.interest[4] = c.balance * 0.015;
    d.interest[2] = d.interest[3] = 0.0;
    if (!c.paydates) d.deal.stats.stats_vpaydates.clear();
    const double *vdf = cm_setup_stats_calc_aux_vects(&d.deal, 0, 1);
    d.deal.stats.stats_keep_df = 1;
    EXPECT_NEAR(d.price(20231225, {0.0, 100.0, 100.0, 100.0, 100.0}, d.tr), c.price, 1e-9)
        << c.why;
    for (size_t i = 0; i < c.factors.size(); ++i)
      EXPECT_NEAR(1.0 / vdf[i + 1], c.factors[i], 1e-12) << c.why << " period " << i + 1;
  }
}

// The quarterly coupon again, with INTPAY_WHEN CURMONTH == 2 ending a coupon period at period 2
// (which earns no interest: rate 0); period 3 then accrues from period 2 at the rate of the
// coupon period ending at 4, 15 over 1000 for two months (9%). The condition is evaluated at each
// period the walk asks about: the value cached at the start of the run's current period, wrong
// for it here, is not read.
TEST(CalendarModes, PriceAtTheOwnCouponEndsWhereInterestPayWhenHolds) {
  struct Case {
    int32_t curper;
    double cached;
    const char *why;
  } cases[] = {
      {2, 0.0, "the run stands at period 2 with a cache that says no"},
      {3, 1.0, "the run stands at period 3 with a cache that says yes"},
  };
  const double price = 100.0 / 1.005 + 100.0 / 1.005 + 100.0 / (1.005 * 1.0075) +
                       100.0 / (1.005 * 1.015);
  for (const Case &c : cases) {
    OwnCoupon d(4);
    FormulaEnv formulas{d.env, &d.deal.ctx};
    d.blk->blk_pay_at_payrule_dates = 0;
    d.blk->blk_base_stage.stage_payday = 25;
    d.blk->blk_base_stage.stage_freq = 3;
    d.blk->blk_intpay_when_expr = cm_pars_expr_str(&d.deal, "CURMONTH == 2");
    ASSERT_NE(d.blk->blk_intpay_when_expr, nullptr);
    d.blk->blk_intpay_when_val = c.cached;
    d.deal.curper = c.curper;
    d.deal.curdate = addmo_yyyymmdd(20231225, c.curper);
    d.stream(1000.0, {0.0, 0.0, 0.0, 0.0}, 6.0);
    d.interest[4] = 15.0;
    d.interest[2] = d.interest[3] = 0.0;
    EXPECT_NEAR(d.price(20231225, {0.0, 100.0, 100.0, 100.0, 100.0}, d.tr), price, 1e-9)
        << c.why;
    EXPECT_EQ(d.deal.curper, c.curper) << c.why << ": the clock is put back";
    free_expr_unlink(d.blk->blk_intpay_when_expr);
    d.blk->blk_intpay_when_expr = nullptr;
  }
}

// A stream without tranche is paid 30 days after the start and monthly after; every period ends
// a coupon period, the first one starting a month before its pay date.
TEST(CalendarModes, PriceAtTheOwnCouponOfAPlainStream) {
  OwnCoupon d(3);
  d.deal.stats.stats_vpaydates.assign({0, 20240215, 20240315, 20240415, 20240515});
  d.level_stream(3, 6.0);
  std::vector<double> cf(d.cashflow.begin(), d.cashflow.begin() + 4);
  EXPECT_NEAR(d.price(20240115, cf, nullptr, 30), 1000.0, 1e-9);
}

// A stream without tranche, paid 30 days after the start and monthly after (30/360), at a
// spread over the handle's yield curve: the same hand-worked values as the per-period core's.
TEST(CalendarModes, PresentValueAtASpreadOverTheCurve) {
  for (const SpreadCurve::Case &c : SpreadCurve::cases) {
    StatsDeal d;
    SpreadCurve::put_on(d.handle, c.handle_method);
    const double *vdf = cm_setup_stats_calc_aux_vects(&d.deal, 0, 1);
    std::vector<double> cf = {0.0, 100.0, 100.0, 100.0, 100.0};
    EXPECT_NEAR(cm_stats_docalc_using_calendar(&d.deal, nullptr, CMO_CAL_PV, 20240115, 4, 0,
                                               nullptr, cf.data(), nullptr, c.spread, c.freq, 30,
                                               1),
                c.pv, 1e-9)
        << c.why;
    EXPECT_EQ(d.handle.ocmo_yldcrv_spread_method, c.handle_method) << c.why;
    if (c.pv == NC) continue;
    // The last flow's factor: 4 months at 1 + (spread + 5 1/3) / (100 f).
    const double base = 1.0 + (c.spread + 5.0 + 1.0 / 3.0) / (100.0 * c.freq);
    EXPECT_NEAR(vdf[4], 1.0 / std::pow(base, c.freq * 4.0 / 12.0), 1e-12) << c.why;
  }
}

TEST(CalendarModes, CurveLookupRefusedIsNotComputable) {
  StatsDeal d;
  SpreadCurve::put_on(d.handle, 2);
  d.handle.ocmo_yldcrv_vals = nullptr;
  std::vector<double> cf = {0.0, 100.0};
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cm_stats_docalc_using_calendar(&d.deal, nullptr, CMO_CAL_PV, 20240115, 1, 0, nullptr,
                                           cf.data(), nullptr, 1.0, 2, 30, 1),
            NC);
  EXPECT_TRUE(trap.took("OCMO_YLDCRV_YIELD_AT_MATURITY: missing yldcrv_vals vector"));
  EXPECT_EQ(d.handle.ocmo_yldcrv_spread_method, 2);
}

} // namespace
