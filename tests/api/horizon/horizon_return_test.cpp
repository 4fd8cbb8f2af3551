// ocmo_horizon_return and ocmo_total_return on the e2e pass-through (one tranche) after a run:
// the return against one computed here from the tranche's statistics stream, a horizon at
// settlement, the handle's statistics left at settlement or at the horizon, and the refusals
// of bad control records.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/horizon/horizon_bd_adj.h"
#include "api/ocmo_blockinfo.h"
#include "api/support/forced_conventions.h"
#include "parser/reference/holiday_calendars.h"
#include "api/horizon/statsparam_chain.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_horizon.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/e2e";

struct RunDeal : OpenedDeal {
  RunDeal() : OpenedDeal("PASSTHRU", kDir) {}
  bool run() {
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage >= 4;
  }
  int32_t settle() const { return static_cast<int32_t>(h->ocmo_settle_date); }
};

// Days on the 30/360 calendar from a to b (a 31st counts as the 30th).
int32_t days_30360(int32_t a, int32_t b) {
  auto serial = [](int32_t d) {
    return d / 10000 * 360 + d / 100 % 100 * 30 + std::min(d % 100, 30);
  };
  return serial(b) - serial(a);
}

// The tranche's stream at settlement per 100 of its balance, and the money value at the
// horizon of what it pays up to it, every payment reinvested at `rate` percent: monthly
// compounding for the whole months to the horizon, simple interest for the odd days.
struct Expected {
  double cash = 0.0, value = 0.0;
};

// `cashflow` per 100 of the position, `dates` its pay dates, entries 1..n.
Expected received_from(const std::vector<int32_t> &dates, const std::vector<double> &cashflow,
                       int32_t horizon, double rate) {
  Expected e;
  for (size_t k = 1; k < dates.size() && dates[k] <= horizon; ++k) {
    const double cf = cashflow[k];
    int32_t date = dates[k], months = 0;
    while (ocmo_YyyyMmDd_addmo(date, 1) <= horizon) date = ocmo_YyyyMmDd_addmo(date, 1), ++months;
    e.cash += cf;
    e.value += cf * std::pow(1.0 + rate / 1200.0, months) *
               (1.0 + rate * days_30360(date, horizon) / 36000.0);
  }
  return e;
}

Expected received_by(const OCMO *h, int32_t horizon, double rate) {
  const double per100 = 100.0 / h->ocmot_balance;
  std::vector<int32_t> dates(h->ocmot_vpaydates, h->ocmot_vpaydates + h->ocmot_matures + 1);
  std::vector<double> cashflow;
  for (int32_t k = 0; k <= h->ocmot_matures; ++k)
    cashflow.push_back((h->ocmot_vinterest[k] + h->ocmot_vprincipal[k]) * per100);
  return received_from(dates, cashflow, horizon, rate);
}

ochrc control(int32_t horizon_date, int32_t mode, double *rates) {
  ochrc r{};
  r.ochrc_trno = 1;
  r.ochrc_horizon_date = horizon_date;
  r.ochrc_settle_mode_py = OCMOPY_PRICE;
  r.ochrc_settle_py_val = 99.5;
  r.ochrc_horizon_mode_py = OCMOPY_PRICE;
  r.ochrc_horizon_py_val = 101.25;
  r.ochrc_n_reinv_rates = 1;
  r.ochrc_vreinv_rates = rates;
  r.ochrc_return_mode = mode;
  return r;
}

TEST(HorizonReturn, ReturnOfTheTranchesStreamReinvestedToTheHorizon) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  const int32_t settle = d.settle(), horizon = ocmo_YyyyMmDd_addmo(settle, 6);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_PRICE, 99.5), 0) << d.last_error();
  const Expected e = received_by(d.h, horizon, 4.0);
  ASSERT_GT(e.cash, 0.0);
  double rates[2] = {0.0, 4.0};
  // Money amounts per 100 of face, percent of the settlement price, and that annualised over
  // the 30/360 days of the holding period.
  const double annual = 100.0 / 99.5 * 360.0 / days_30360(settle, horizon);
  struct Case {
    int32_t mode;
    double unit;
  } cases[] = {
      {OCMOTOTRET_DOLLARS, 1.0}, {OCMOTOTRET_HORIZON, 100.0 / 99.5}, {OCMOTOTRET_ANNUAL, annual}};
  for (const Case &c : cases) {
    ochrc r = control(horizon, c.mode, rates);
    const double total = (e.value + 101.25 - 99.5) * c.unit;
    EXPECT_NEAR(ocmo_horizon_return(d.h, &r), total, 1e-9 * total) << c.mode << d.last_error();
    const double unit = c.unit;
    EXPECT_NEAR(r.ochrc_ret_interest + r.ochrc_ret_principal, e.cash * unit, 1e-9) << c.mode;
    EXPECT_NEAR(r.ochrc_ret_reinvest, (e.value - e.cash) * unit, 1e-9) << c.mode;
    EXPECT_NEAR(r.ochrc_ret_price, (101.25 - 99.5) * unit, 1e-12) << c.mode;
  }
  // The statistics are left as at settlement.
  EXPECT_EQ(d.settle(), settle);
  EXPECT_DOUBLE_EQ(d.h->ocmot_price, 99.5);
}

TEST(HorizonReturn, HorizonAtSettlementGivesThePriceReturnOnly) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  double rates[2] = {0.0, 4.0}, interest = -1.0, principal = -1.0, reinvest = -1.0, price = -1.0;
  const double total = ocmo_total_return(d.h, 1, 0, 0.0, OCMOPY_PRICE, 99.5, OCMOPY_PRICE, 101.25,
                                         1, rates, 0.0, 0, OCMOTOTRET_HORIZON, &interest,
                                         &principal, &reinvest, &price);
  EXPECT_NEAR(total, (101.25 - 99.5) / 99.5 * 100.0, 1e-12) << d.last_error();
  EXPECT_EQ(interest + principal + reinvest, 0.0);
  EXPECT_NEAR(price, total, 1e-12);
}

TEST(HorizonReturn, KeptHorizonStatistics) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  const int32_t settle = d.settle(), horizon = ocmo_YyyyMmDd_addmo(settle, 3);
  double rates[2] = {0.0, 4.0};
  ochrc r = control(horizon, OCMOTOTRET_HORIZON, rates);
  r.ochrc_keep_horizon_stats = 1;
  ocmo_horizon_return(d.h, &r);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.deal()->settle_date, horizon);
  EXPECT_DOUBLE_EQ(d.h->ocmot_price, 101.25);
}

TEST(HorizonReturn, RefusalsOfBadControlRecords) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  const int32_t settle = d.settle();
  double rates[2] = {0.0, 4.0};
  struct Case {
    std::string message;
    void (*change)(ochrc &, int32_t settle);
  } cases[] = {
      {"OCMO_HORIZON_RETURN: Illegal return mode. Must be OCMOTOTRET_ANNUAL, OCMOTOTRET_HORIZON, "
       "OCMOTOTRET_BEY, or OCMOTOTRET_DOLLARS",
       [](ochrc &r, int32_t) { r.ochrc_return_mode = 4; }},
      {"OCMO_HORIZON_RETURN: incorrect tranche number 2 ", [](ochrc &r, int32_t) { r.ochrc_trno = 2; }},
      {"OCMO_HORIZON_RETURN: incorrect tranche number 0 ", [](ochrc &r, int32_t) { r.ochrc_trno = 0; }},
      {"OCMO_HORIZON_RETURN: initialize ocmo_calc_disc_margin to have mode_py use discount margin",
       [](ochrc &r, int32_t) { r.ochrc_horizon_mode_py = OCMOPY_DISC_MARGIN_SEMIANNUAL; }},
      {"OCMO_HORIZON_RETURN: ochrc_vreinv_rates = NULL required ochrc_n_reinv_rates=0 ",
       [](ochrc &r, int32_t) { r.ochrc_vreinv_rates = nullptr; }},
      {"OCMO_HORIZON_RETURN: incorrect horizon_date " + std::to_string(settle / 10000 * 10000 + 1315) + " ",
       [](ochrc &r, int32_t s) { r.ochrc_horizon_date = s / 10000 * 10000 + 1315; }},
      {"OCMO_HORIZON_RETURN:  horizon_date " + std::to_string(settle) + " <= settle_date " +
           std::to_string(settle),
       [](ochrc &r, int32_t s) { r.ochrc_horizon_date = s; }},
  };
  for (const Case &c : cases) {
    ochrc r = control(ocmo_YyyyMmDd_addmo(settle, 6), OCMOTOTRET_HORIZON, rates);
    c.change(r, settle);
    EXPECT_EQ(ocmo_horizon_return(d.h, &r), 0.0) << c.message;
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(d.deal()->settle_date, settle) << c.message;
  }
}

// A horizon yield prices the stream left at the horizon: the price component is the price the
// statistics give at that yield after a forward move to the horizon, less the settlement price.
TEST(HorizonReturn, HorizonPriceFromAYieldPricesTheRemainingStream) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  const int32_t settle = d.settle(), horizon = ocmo_YyyyMmDd_addmo(settle, 6);
  ocmo_forward_settle_date(d.h, 1, horizon, 0);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_YIELD, 6.0), 0) << d.last_error();
  const double p1 = d.h->ocmot_price;
  ocmo_forward_settle_date(d.h, 1, settle, 0);
  ASSERT_GT(p1, 50.0);
  double rates[2] = {0.0, 4.0};
  ochrc r = control(horizon, OCMOTOTRET_DOLLARS, rates);
  r.ochrc_horizon_mode_py = OCMOPY_YIELD;
  r.ochrc_horizon_py_val = 6.0;
  ocmo_horizon_return(d.h, &r);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_NEAR(r.ochrc_ret_price, p1 - 99.5, 1e-9);
  EXPECT_EQ(d.deal()->settle_date, settle);
  EXPECT_DOUBLE_EQ(d.h->ocmot_price, 99.5);
}

// The caller's chain: settlement and horizon prices from its head and from its record of the
// horizon date (chosen, then given back), the head's stream reinvested to the horizon, and
// the month count from the payment after the horizon that the record's days give.
TEST(HorizonReturn, CallersParameterChain) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  double rates[2] = {0.0, 4.0};
  ochrc r = control(0, OCMOTOTRET_DOLLARS, rates);
  r.ochrc_trno = OCMO_TRANCHE_STATSPARAM;
  r.ochrc_n_months = StatsparamChain::kLater;
  EXPECT_EQ(ocmo_horizon_return(d.h, &r), 0.0);
  EXPECT_EQ(d.last_error(), "OCMO_HORIZON_RETURN: missing ocmot_statsparam");

  StatsparamChain chain(d.h);
  ASSERT_EQ(ocmo_forward_settle_date(d.h, OCMO_TRANCHE_STATSPARAM, chain.later, 0), 6);
  ASSERT_EQ(ocmo_stats(d.h, OCMO_TRANCHE_STATSPARAM, 0.0, OCMOPY_YIELD, 6.0), 0) << d.last_error();
  const double p1 = d.h->ocmot_price;
  ocmo_forward_settle_date(d.h, OCMO_TRANCHE_STATSPARAM, chain.settle, 0);
  r.ochrc_horizon_mode_py = OCMOPY_YIELD;
  r.ochrc_horizon_py_val = 6.0;
  const Expected e = received_from(chain.dates, chain.cashflow, chain.later, 4.0);
  EXPECT_NEAR(ocmo_horizon_return(d.h, &r), e.value + p1 - 99.5, 1e-9) << d.last_error();
  EXPECT_NEAR(r.ochrc_ret_interest, 3.0, 1e-12);
  EXPECT_EQ(r.ochrc_ret_principal, 0.0);
  EXPECT_NEAR(r.ochrc_ret_reinvest, e.value - e.cash, 1e-12);
  EXPECT_NEAR(r.ochrc_ret_price, p1 - 99.5, 1e-12);
  EXPECT_EQ(chain.head->sp_override, nullptr);
  EXPECT_DOUBLE_EQ(d.h->ocmot_price, 99.5);

  // A horizon date the chain has no record for is refused, and the choice stays the head.
  r.ochrc_horizon_date = ocmo_YyyyMmDd_addmo(chain.settle, 5);
  EXPECT_EQ(ocmo_horizon_return(d.h, &r), 0.0);
  EXPECT_EQ(d.last_error(), "OCMO_FORWARD_SETTLE_DATE: STATSPARAM for fwd date " +
                                std::to_string(r.ochrc_horizon_date) + " is not setup");
  EXPECT_EQ(chain.head->sp_override, nullptr);
}

// A date between a block's nominal pay date and its business-day adjustment moves to the adjusted
// date. The pay day is the 25th; 25 August 2024 is a Sunday, which FOLLOWING rolls to Monday 26.
TEST(HorizonReturn, BusinessDayAdjustmentOfADerivedHorizon) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  // The deal takes up the block's centre (NYC, weekends only) as the block's convention would.
  cmo_conv_old_bd_centerno(d.deal(), OCMO_BUSINESSCENTER_NYC, SETUP_BDCENTER_ALLOW_NEW_NOHOL);
  blockinfo info{};
  info.bi_first_paydate = 20240225;
  info.bi_businessday[0] = OCMO_BUSINESSDAY_FOLLOWING;
  struct Case {
    int32_t date, expected;
    const char *why;
  } cases[] = {
      {20240825, 20240826, "the nominal pay date itself"},
      {20240826, 20240826, "the adjusted pay date"},
      {20240827, 20240827, "after the adjusted pay date"},
      {20240824, 20240824, "before the pay day: July's pay date (a Thursday) is the nominal one"},
      {20240725, 20240725, "a pay date on a business day"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cmo_horizon_YyyyMmDd_bd_adj(d.h, &info, c.date), c.expected) << c.why << d.last_error();
  info.bi_businessday[0] = OCMO_BUSINESSDAY_NONE;
  EXPECT_EQ(cmo_horizon_YyyyMmDd_bd_adj(d.h, &info, 20240825), 20240825);
  EXPECT_EQ(cmo_horizon_YyyyMmDd_bd_adj(d.h, nullptr, 20240825), 20240825);
}

TEST(HorizonReturn, NoRatesAndNoIndexCannotBeComputed) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  ochrc r = control(ocmo_YyyyMmDd_addmo(d.settle(), 6), OCMOTOTRET_HORIZON, nullptr);
  r.ochrc_n_reinv_rates = 0;
  EXPECT_EQ(ocmo_horizon_return(d.h, &r), OCMOTOTRET_NOT_COMPUTABLE) << d.last_error();
  EXPECT_EQ(r.ochrc_ret_reinvest, OCMOTOTRET_NOT_COMPUTABLE);
}

TEST(HorizonReturn, ControlRecordFromTheStructureFactory) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  const char *msg = nullptr;
  auto *r = static_cast<ochrc *>(ocmo_make_struct(d.h, OCMO_STRUCT_HRC, nullptr, &msg));
  ASSERT_NE(r, nullptr) << (msg ? msg : "");
  EXPECT_EQ(r->ochrc_trno, 0);
  EXPECT_EQ(r->ochrc_vreinv_rates, nullptr);
  void *p = r;
  EXPECT_EQ(ocmo_free_struct(d.h, OCMO_STRUCT_HRC, &p), 0);
  EXPECT_EQ(p, nullptr);
}

TEST(HorizonReturn, BeforeAnyRun) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  double rates[2] = {0.0, 4.0};
  ochrc r = control(ocmo_YyyyMmDd_addmo(d.settle(), 6), OCMOTOTRET_HORIZON, rates);
  EXPECT_EQ(ocmo_horizon_return(d.h, &r), 0.0);
  EXPECT_EQ(d.last_error(), "OCMO_HORIZON_RETURN: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD");
}

} // namespace
