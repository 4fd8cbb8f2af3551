// The collection account's interest on an opened fixture deal, step by step: the reinvestment
// rate of the period (the deal's own formula, the caller's rates, the acceptance setting), the
// amount formulas that replace a place's rate method, the interest on the account's balance at
// the start of the period (with a reserve fund reinvested as collections) and on the period's
// pool cash for the days it waits. Interest figures: amount x rate / 100 x days / 360 (the
// default day count of the collection account is 30/360).
#include "payment/enhancement/collection_interest.h"

#include <gtest/gtest.h>

#include <vector>

#include "api/handle/opened_deal.h"
#include "deal/items/credits.h"
#include "deal/items/deal_settings.h"
#include "deal/items/group_record.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/front/expr_prepare.h"
#include "payment/enhancement/credit_funds.h"

namespace {

constexpr double kTol = 1e-9;

double &deal_cash(cmop deal) { return deal->items.rules.run.cmo_deal_cash; }

// The deal at period 6 (20240725), nothing in the account, nothing earned yet.
cmop at_period(OpenedDeal &d) {
  cmop deal = d.deal();
  deal->curper = 6;
  deal->curdate = 20240725;
  deal->clock.collatper = 6;
  deal->first_speed_offset = 0;
  deal_cash(deal) = 0.0;
  deal->reinv_income = 0.0;
  cm_reset_collection_account(deal);
  return deal;
}

TEST(CollectionInterest, RateOfThePeriod) {
  struct Case {
    const char *what;
    const char *formula; // NULL: the plain rate 3
    uint8_t assumed, amount_given, accept;
    std::vector<double> caller;
    int32_t period;
    int8_t allow_negative;
    double rate;
  };
  const Case cases[] = {
      {"the deal's plain rate", nullptr, 0, 0, 0, {}, 6, 0, 3.0},
      {"one caller rate for every period", nullptr, 0, 0, 0, {4.0}, 6, 0, 4.0},
      {"caller rates by period", nullptr, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 6, 0, 6.0},
      {"past the last entry", nullptr, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 20, 0, 11.0},
      {"before entry 1", nullptr, 0, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 0, 1.0},
      {"a formula not assumed ignores the caller", "2+2", 0, 0, 2, {4.5}, 6, 0, 4.0},
      {"an assumed formula gives way to the caller", "2+2", 1, 0, 0, {4.5}, 6, 0, 4.5},
      {"an assumed formula without caller rates", "2+2", 1, 0, 0, {}, 6, 0, 4.0},
      {"caller rates refused", nullptr, 0, 0, 2, {4.5}, 6, 0, 0.0},
      {"an amount formula wants the caller accepted", nullptr, 0, 1, 0, {4.5}, 6, 0, 0.0},
      {"an amount formula with the caller accepted", nullptr, 0, 1, 1, {4.5}, 6, 0, 4.5},
      {"a negative rate is 0", nullptr, 0, 0, 0, {-1.5}, 6, 0, 0.0},
      {"a negative rate kept", nullptr, 0, 0, 0, {-1.5}, 6, 1, -1.5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    OpenedDeal d("REINVRUN");
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    cmop deal = at_period(d);
    deal->curper = c.period;
    cmo_cf_reinvestment &r = deal->hdr.cf_reinv;
    if (c.formula) r.rate_expr.reset(cm_pars_expr_str(deal, c.formula));
    r.rate_assumed = c.assumed;
    r.amount_given = c.amount_given;
    deal->settings.accept_user_cf_reinv_rate = c.accept;
    cm_period_run(deal).reinvest.allow_negative_reinv = c.allow_negative;
    std::vector<double> caller = c.caller;
    d.h->ocmo_vcashflow_reinv_rates = caller.empty() ? nullptr : caller.data();
    d.h->ocmo_n_cashflow_reinv_rates = static_cast<int32_t>(caller.size());
    double daily = -1.0;
    EXPECT_NEAR(cm_get_cashflow_reinv_rate(deal, &daily), c.rate, kTol);
    EXPECT_NEAR(daily, c.rate / 100.0 / 360.0, kTol);
    d.h->ocmo_vcashflow_reinv_rates = nullptr;
    d.h->ocmo_n_cashflow_reinv_rates = 0;
  }
}

// The account's balance at the start of the period earns from a month back (or from the cut-off
// date when that is later) to the current date.
TEST(CollectionInterest, BalanceAtThePeriodStart) {
  struct Case {
    double cash;
    int32_t cutoff;
    double income;
  };
  const Case cases[] = {
      {120000.0, 0, 300.0},        // 120,000 x 3 % x 30 / 360
      {120000.0, 20240710, 150.0}, // from the cut-off date: 15 days
      {120000.0, 20240725, 0.0},   // the cut-off date is the current date
      {-5000.0, 0, 0.0},           // an overdrawn account earns nothing
      {0.01, 0, 0.0},              // 0.0000025 is too small to book
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cutoff);
    SCOPED_TRACE(c.cash);
    OpenedDeal d("REINVRUN");
    ASSERT_NE(d.h, nullptr);
    cmop deal = at_period(d);
    deal->hdr.cutoff_date = c.cutoff;
    deal_cash(deal) = c.cash;
    collection_acct_earns_interest1(deal, 3.0);
    EXPECT_NEAR(deal->reinv_income, c.income, kTol);
    EXPECT_NEAR(cm_period_run(deal).reinvest.cf_reinv_to_alloc, c.income, kTol);
    EXPECT_NEAR(deal_cash(deal), c.cash + c.income, kTol);
    EXPECT_EQ(cm_period_run(deal).reinvest.cf_reinv_rate, 3.0);
  }
}

// A reserve fund of 100,000 reinvested as collections earns inside the account beside its cash:
// 250 on the fund, which the fund's working amount keeps, and for a fund in group 1 the group's
// and group 0's shares of the account take it too.
TEST(CollectionInterest, ReserveFundReinvestedAsCollection) {
  for (const int32_t reinvest_group : {-1, 2}) {
    SCOPED_TRACE(reinvest_group);
    OpenedDeal d("CREDITRUN");
    ASSERT_NE(d.h, nullptr);
    cmop deal = at_period(d);
    credp rf = deal->items.credits[0];
    rf->cr_reinvest_as_collection = reinvest_group;
    deal->items.credit.cmo_has_cred_reinvest_as_collection = 1;
    cm_credit_balance(deal, rf) = 100000.0;
    rf->cr_run_work[CMO_CRW_COLL_INT] = 0.0;
    deal_cash(deal) = 60000.0;
    collection_acct_earns_interest1(deal, 3.0);
    EXPECT_NEAR(deal->reinv_income, 150.0 + 250.0, kTol);
    EXPECT_NEAR(deal_cash(deal), 60400.0, kTol);
    EXPECT_NEAR(rf->cr_run_work[CMO_CRW_COLL_INT], 250.0, kTol);
    const double share = reinvest_group == 2 ? 250.0 : 0.0;
    for (const int32_t g : {0, 1}) {
      EXPECT_NEAR(cm_grp_coll_acct_bal(deal, g), share, kTol) << g;
      EXPECT_NEAR(cm_grp_coll_acct_int(deal, g), share, kTol) << g;
    }
  }
}

// The period's pool cash of 90,000 waits 10 days at 3 %/yr: 75. When the account holds less
// than the pool cash, only what it holds earns.
TEST(CollectionInterest, PoolCashForTheDaysItWaits) {
  struct Case {
    double pool_cash, income;
  };
  const Case cases[] = {{90000.0, 75.0}, {45000.0, 37.5}, {0.0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pool_cash);
    OpenedDeal d("REINVRUN");
    ASSERT_NE(d.h, nullptr);
    cmop deal = at_period(d);
    double *cash_v = deal->v_groups[0]->run.gp_mb.mb_vcashflow;
    ASSERT_NE(cash_v, nullptr);
    cash_v[6] = 90000.0;
    collection_acct_earns_interest2(deal, 3.0 / 100.0 / 360.0, c.pool_cash);
    EXPECT_NEAR(deal->reinv_income, c.income, kTol);
    EXPECT_NEAR(deal_cash(deal), c.income, kTol);
  }
}

// An amount formula replaces the rate method of its place; a negative amount is 0 unless kept,
// one below 5e-5 is not booked; the CALL place has no rate method of its own.
TEST(CollectionInterest, AmountFormulasReplaceTheRateMethod) {
  struct Case {
    int32_t place;
    const char *formula;
    int8_t allow_negative;
    double income;
  };
  const Case cases[] = {
      {CMO_CF_REINV_COLLECTION, "100 + 25", 0, 125.0}, {CMO_CF_REINV_COLLATERAL, "40", 0, 40.0},
      {CMO_CF_REINV_CALL, "7", 0, 7.0},                {CMO_CF_REINV_COLLECTION, "0 - 20", 0, 0.0},
      {CMO_CF_REINV_COLLECTION, "0 - 20", 1, -20.0},   {CMO_CF_REINV_COLLATERAL, "0.00004", 0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    OpenedDeal d("REINVRUN");
    ASSERT_NE(d.h, nullptr);
    cmop deal = at_period(d);
    cmo_cf_reinvestment &r = deal->hdr.cf_reinv;
    r.amount_given = 1;
    r.amount[c.place].reset(cm_pars_expr_str(deal, c.formula));
    cm_period_run(deal).reinvest.allow_negative_reinv = c.allow_negative;
    deal_cash(deal) = 120000.0;
    deal->v_groups[0]->run.gp_mb.mb_vcashflow[6] = 90000.0;
    if (c.place == CMO_CF_REINV_COLLECTION) collection_acct_earns_interest1(deal, 3.0);
    if (c.place == CMO_CF_REINV_COLLATERAL) collection_acct_earns_interest2(deal, 3.0 / 36000.0, 90000.0);
    if (c.place == CMO_CF_REINV_CALL) collection_acct_earns_interest3(deal);
    EXPECT_NEAR(deal->reinv_income, c.income, kTol);
    EXPECT_NEAR(deal_cash(deal), 120000.0 + c.income, kTol);
    for (int32_t other = 0; other < 3; ++other) {
      if (other == c.place) continue;
      EXPECT_EQ(cm_override_cf_reinv_amount(deal, other), 0) << other;
    }
  }
}

} // namespace
