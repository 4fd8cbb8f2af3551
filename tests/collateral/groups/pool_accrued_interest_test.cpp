// The interest a pool has accrued at the top deal's settlement: the period's interest times the
// days from the period's start to the settlement over the period's days, the settlement counted
// back from the pool's pay date by the loan's day count.
#include "collateral/groups/pool_accrued_interest.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <cstdio>
#include <memory>
#include <string>

#include "api/handle/open_fixture.h"
#include "api/handle/reremic_pair.h"
#include "collateral/groups/pool_drivers.h"
#include "collateral/groups/posting_fixture.h"
#include "deal/items/pool_record.h"
#include "deal/runstate/loan_work.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"
#include "util/deal_daycount.h"

namespace {

int32_t some_callback(cmop, pool *, mb *, int32_t, double *, int32_t) { return 0; }

// A pool whose collateral pay dates run monthly from 1 January 2024 (period 1 pays on 1 February),
// whose block is the deal's pool block while the test runs, with interest 3,000 in every period.
struct PoolAccruedInterest : PoolPosting {
  TestPool *t = nullptr;
  cmpiserv serv{};
  mb_work work{};
  pi_internal internal{};
  pi_pricing_accrual priced{};
  std::array<double, kCells> optimal{}, accrual_days{};

  void SetUp() override {
    PoolPosting::SetUp();
    deal->clock.coll_base_paydate = 20240101;
    t = &add_pool(1, 1, 6.0, 0.0);
    t->blk.hd.mb_lastidx = kCells - 1;
    for (int32_t p = 1; p < kCells; ++p) vect(*t, &mb::mb_vinterest)[p] = 3000.0;
    serv.cmpiserv_daycount = std::make_unique<daycount>();
    t->pip.pi_cmpiservp = &serv;
    cm_thread_set_pool_mbp(deal, &t->blk);
  }
  void TearDown() override {
    cm_thread_set_pool_mbp(deal, nullptr);
    t->blk.mb_voptimalinterest = t->blk.mb_vaccrual_days = nullptr;
    t->blk.mb_workp = nullptr;
    t->pip.pi_cmpiservp = nullptr;
    PoolPosting::TearDown();
  }
  double accrued() {
    double v = 0.0;
    EXPECT_EQ(d.run([&] { v = cm_get_pip_accruedint(deal, &t->pip); }), 0) << d.msg();
    return v;
  }
};

// Day counts of the ISDA 2006 Definitions, Section 4.16: Actual/360 (4.16(e)) counts the actual
// days, 30/360 (4.16(f)) counts 360 (Y2 - Y1) + 30 (M2 - M1) + (D2 - D1) with a D1 of 31 taken as
// 30. The accrued days are the period's 30 less the days from the settlement to the pay date.
TEST_F(PoolAccruedInterest, CountsTheDaysBeforeSettlementByTheLoansDayCount) {
  struct Case {
    const char *what;
    int32_t method, months_to_pay, settle;
    double expected;
  } cases[] = {
      // 15 Jan to 1 Feb 2024: 30/360 16 days, Actual/360 17 days.
      {"30/360 mid-month", DC_30360, 1, 20240115, 3000.0 * 14 / 30},
      {"Actual/360 mid-month", DC_ACTUAL360, 1, 20240115, 3000.0 * 13 / 30},
      // 31 Jan to 1 Feb: a D1 of 31 is the 30th, one day either way.
      {"30/360 from the 31st", DC_30360, 1, 20240131, 3000.0 * 29 / 30},
      {"Actual/360 from the 31st", DC_ACTUAL360, 1, 20240131, 3000.0 * 29 / 30},
      // 31 Jan to 1 Mar 2024 (period 2): 30/360 31 days, Actual/360 30 days (29 February): the
      // settlement is at or before the period's start, nothing accrued (never negative).
      {"30/360 a whole period before", DC_30360, 2, 20240131, 0.0},
      {"Actual/360 a whole period before", DC_ACTUAL360, 2, 20240131, 0.0},
      // 15 Mar to 1 Apr 2024, period 3 of a quarterly payer: 30/360 16 days, Actual/360 17.
      {"30/360 quarterly payer", DC_30360, 3, 20240315, 3000.0 * 14 / 30},
      {"Actual/360 quarterly payer", DC_ACTUAL360, 3, 20240315, 3000.0 * 13 / 30},
      // Months to pay below 1 take period 1.
      {"no months to pay", DC_30360, 0, 20240115, 3000.0 * 14 / 30},
      // Settled on or after the pay date: nothing is accrued.
      {"settled on the pay date", DC_ACTUAL360, 1, 20240201, 0.0},
      {"settled after the pay date", DC_ACTUAL360, 1, 20240210, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    serv.cmpiserv_daycount->method = static_cast<uint8_t>(c.method);
    t->blk.hd.mb_months_to_pay = static_cast<int16_t>(c.months_to_pay);
    deal->settle_date = c.settle;
    EXPECT_NEAR(accrued(), c.expected, 1e-9);
  }
}

// What the period's interest and days are: the optimal interest when kept, else the interest less
// its prepayment penalty; the engine's accrual days only with a per-period callback; the days
// given at pricing in place of the counted ones; a by-period day count takes the period's method.
TEST_F(PoolAccruedInterest, TakesThePeriodsInterestAndDays) {
  deal->settle_date = 20240115; // 30/360 16 days, Actual/360 17 days before 1 February
  t->blk.hd.mb_months_to_pay = 1;
  struct Case {
    const char *what;
    std::function<void()> set;
    double expected;
  } cases[] = {
      {"plain", [] {}, 3000.0 * 14 / 30},
      {"less the penalty", [&] { vect(*t, &mb::mb_vprepaypenalty)[1] = 600.0; }, 2400.0 * 14 / 30},
      {"optimal interest",
       [&] {
         optimal[1] = 1500.0;
         t->blk.mb_voptimalinterest = optimal.data();
       },
       1500.0 * 14 / 30},
      {"accrual days without a callback",
       [&] {
         accrual_days[1] = 31.0;
         t->blk.mb_vaccrual_days = accrual_days.data();
         t->blk.mb_workp = &work;
       },
       3000.0 * 14 / 30},
      {"accrual days with a callback",
       [&] {
         accrual_days[1] = 31.0;
         t->blk.mb_vaccrual_days = accrual_days.data();
         work.fx.w_user_1per_fcn = &some_callback;
         t->blk.mb_workp = &work;
       },
       3000.0 * 15 / 31},
      {"days given at pricing",
       [&] {
         priced.pa_first_accrued_days = 10.0;
         internal.pint_pricing_accrual = &priced;
         t->pip.pi_internalp = &internal;
       },
       3000.0 * 10 / 30},
      {"by-period day count",
       [&] {
         serv.cmpiserv_daycount->method = DC_VECTOR;
         serv.cmpiserv_daycount->vector = {DC_30360, DC_ACTUAL360};
         serv.cmpiserv_daycount->last = 1;
       },
       3000.0 * 13 / 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_NEAR(accrued(), c.expected, 1e-9);
    vect(*t, &mb::mb_vprepaypenalty)[1] = 0.0;
    t->blk.mb_voptimalinterest = t->blk.mb_vaccrual_days = nullptr;
    t->blk.mb_workp = nullptr;
    work = mb_work{};
    t->pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
    *serv.cmpiserv_daycount = daycount{};
  }
}

// Run payment by payment the pool's work record gives the period, and only in a month the pool
// pays in; no pool block, a period past the block, or a period of no days give no value.
TEST_F(PoolAccruedInterest, IsNotAvailableOutsideAPaymentPeriod) {
  deal->settle_date = 20240315; // 14 days of period 3 on 30/360
  struct Case {
    const char *what;
    std::function<void()> set;
    double expected;
  } cases[] = {
      {"payment by payment, a payment month",
       [&] {
         deal->pmt2pmt_mode = 1;
         work.fx.w_per = 3;
         work.fx.w_pay_countdown = work.fx.w_months_per_pay = 3;
         t->pip.run.pi_workp = &work;
       },
       3000.0 * 14 / 30},
      {"payment by payment, between payments",
       [&] {
         deal->pmt2pmt_mode = 1;
         work.fx.w_per = 3;
         work.fx.w_pay_countdown = 2;
         work.fx.w_months_per_pay = 3;
         t->pip.run.pi_workp = &work;
       },
       CMO_PIP_ACCRUEDINT_NA},
      {"payment by payment, past the first payment",
       [&] {
         deal->pmt2pmt_mode = 1;
         work.fx.w_per = 4;
         work.fx.w_pay_countdown = work.fx.w_months_per_pay = 3;
         t->pip.run.pi_workp = &work;
       },
       CMO_PIP_ACCRUEDINT_NA},
      {"no pool block", [&] { cm_thread_set_pool_mbp(deal, nullptr); }, CMO_PIP_ACCRUEDINT_NA},
      {"past the block", [&] { t->blk.hd.mb_months_to_pay = kCells; }, CMO_PIP_ACCRUEDINT_NA},
      {"a period of no days",
       [&] {
         t->blk.mb_vaccrual_days = accrual_days.data();
         work.fx.w_user_1per_fcn = &some_callback;
         t->blk.mb_workp = &work;
       },
       CMO_PIP_ACCRUEDINT_NA},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    t->blk.hd.mb_months_to_pay = 3;
    c.set();
    EXPECT_EQ(accrued(), c.expected);
    deal->pmt2pmt_mode = 0;
    t->pip.run.pi_workp = t->blk.mb_workp = nullptr;
    t->blk.mb_vaccrual_days = nullptr;
    work = mb_work{};
    cm_thread_set_pool_mbp(deal, &t->blk);
  }
}

// REREMD opened, its C line's block the deal's pool block while the test runs, with interest
// 1,000 times the period. REREMD holds tranche A of KIDDEAL, which pays monthly on the 25th with
// a payment delay of 24 days from its first payment of 25 March 2024; both deals settle on 30
// January 2024. That payment is the first after settlement, in the child's first period; its
// interest accrues from 1 February (the previous payment date less the delay) to the cut-off on
// 1 March (the payment less the delay on the 30/360 calendar).
struct ReremicAccruedInterest : ::testing::Test {
  TempDir dir{"ocmo_reremic_accruedint"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  cmop deal = nullptr;
  pool *pip = nullptr;
  std::array<double, 40> interest{};
  mb block{};
  pi_internal internal{};
  pi_pricing_accrual priced{};
  mb *kept_block = nullptr;

  void SetUp() override {
    dir.put("kiddeal.cdi", kKidDeal);
    dir.put("reremd.cdi", kParentDeal);
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
    h->ocmo_return_if_error = 1;
    deal = h->ocmo_cmop;
    pip = deal->run.pools;
    ASSERT_NE(pip, nullptr);
    ASSERT_NE(pip->pi_cmop, nullptr) << "the C line's child deal is loaded";
    for (size_t p = 0; p < interest.size(); ++p) interest[p] = 1000.0 * static_cast<double>(p);
    block.mb_vinterest = interest.data();
    block.hd.mb_lastidx = static_cast<int16_t>(interest.size() - 1);
    kept_block = cm_thread_get_pool_mbp(deal);
    cm_thread_set_pool_mbp(deal, &block);
  }
  void TearDown() override {
    if (deal) cm_thread_set_pool_mbp(deal, kept_block); // the deal's own block goes with it
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  double accrued() {
    TakingTrap trap(deal);
    const double v = cm_get_pip_accruedint(deal, pip);
    EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
    return v;
  }
};

// The accrued days run from the block's accrual start to the top deal's settlement, while the
// settlement falls before the cut-off; a settlement before the accrual start, or at or after the
// cut-off, has accrued nothing. Days on the 30/360 calendar of the loan's day count (the C line
// has no servicing record of its own).
TEST_F(ReremicAccruedInterest, AccruesFromTheChildBlocksAccrualStartToSettlement) {
  struct Case {
    const char *tranche;
    int32_t settle;
    double interest, days;
    const char *why;
  } cases[] = {
      {"A", 20240215, 1000, 14, "1 February to 15 February"},
      {"A", 20240229, 1000, 28, "1 February to 29 February"},
      {"A", 20240130, 1000, 0, "settled before the accrual start"},
      {"A", 20240301, 1000, 0, "settled on the cut-off"},
      {"A", 20240310, 1000, 0, "settled after the cut-off, before the payment"},
      {"B", 20240215, 1000, 14, "tranche B pays on the same dates"},
      {"Z", 20240215, 0, 0, "a tranche the child does not have has accrued nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    std::snprintf(pip->pi_pooltype, sizeof pip->pi_pooltype, "%s", c.tranche);
    deal->settle_date = c.settle;
    EXPECT_NEAR(accrued(), c.interest * c.days / 30, 1e-9);
  }
}

// The block's accrual days stand for the 30-day month and the pricing days for the counted
// ones; run payment by payment, a month of the parent that is not the child's period gives no
// value.
TEST_F(ReremicAccruedInterest, DaysSources) {
  deal->settle_date = 20240215;
  std::array<double, 40> days{};
  days.fill(31.0);
  block.mb_vaccrual_days = days.data();
  EXPECT_NEAR(accrued(), 1000.0 * 14 / 31, 1e-9) << "the block's accrual days";
  days[1] = 0;
  EXPECT_EQ(accrued(), CMO_PIP_ACCRUEDINT_NA) << "a period of no days";
  block.mb_vaccrual_days = nullptr;
  priced.pa_first_accrued_days = 12;
  internal.pint_pricing_accrual = &priced;
  const pi_internal *kept = pip->pi_internalp;
  pip->pi_internalp = &internal;
  EXPECT_NEAR(accrued(), 1000.0 * 12 / 30, 1e-9) << "the days given at pricing";
  pip->pi_internalp = kept;
  deal->pmt2pmt_mode = 1;
  deal->curper += 5;
  EXPECT_EQ(accrued(), CMO_PIP_ACCRUEDINT_NA) << "the parent's month is not the child's period";
  deal->curper -= 5;
  deal->pmt2pmt_mode = 0;
}

// A deal rolling its balance from its assets adds each pool's accrued interest to the group's
// rolled balance; a pool without a value adds nothing.
TEST_F(PoolAccruedInterest, RollsIntoTheGroupsBalance) {
  deal->blocks.cmo_roll_from_assets = 1;
  deal->settle_date = 20240115;
  t->blk.hd.mb_months_to_pay = 1;
  g1->gp_bal_b = 100.0;
  ASSERT_EQ(d.run([&] { cm_pool_to_coll(deal, 4, &t->pip, &t->blk, &t->blk, 1, 0, 4); }), 0) << d.msg();
  EXPECT_NEAR(g1->gp_bal_b, 100.0 + 3000.0 * 14 / 30, 1e-9);
  EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vinterest[1], 3000.0) << "the periods are posted as well";
  cm_thread_set_pool_mbp(deal, nullptr);
  ASSERT_EQ(d.run([&] { cm_pool_to_coll(deal, 4, &t->pip, &t->blk, &t->blk, 1, 0, 4); }), 0) << d.msg();
  EXPECT_NEAR(g1->gp_bal_b, 100.0 + 3000.0 * 14 / 30, 1e-9) << "no value: nothing added";
}

} // namespace
