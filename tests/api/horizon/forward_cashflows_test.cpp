// The forward move by months and the reinvestment of the latest statistics' flows, on the e2e
// pass-through after a run. The reinvestment reads a small stream put in the handle by hand (10,
// 20, 30 of principal and 1 a month of interest over three periods) so that its totals can be
// worked out on paper.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/passthru_run.h"
#include "api/horizon/statsparam_chain.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_horizon.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"

namespace {

using RunDeal = PassthruRun;

TEST(ForwardCashflows, MovesTheSettlementByMonths) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_GE(d.h->ocmo_run_stage, 4) << d.last_error();
  const int32_t settle = static_cast<int32_t>(d.h->ocmo_settle_date);
  ocmo_forward_cashflows(d.h, 1, 3);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_settle_date, ocmo_YyyyMmDd_addmo(settle, 3));
  EXPECT_EQ(d.deal()->settle_date, ocmo_YyyyMmDd_addmo(settle, 3));
  ocmo_forward_cashflows(d.h, 1, -3);
  EXPECT_EQ(d.h->ocmo_settle_date, settle) << "back to the settlement in force at opening";
}

// With the parameter-record tranche the months pick the record of that date; a date without one
// fails with the nested entry's message, reported once.
TEST(ForwardCashflows, SelectsAParameterRecordByMonths) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  StatsparamChain chain(d.h);
  ocmo_forward_cashflows(d.h, OCMO_TRANCHE_STATSPARAM, StatsparamChain::kLater);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(chain.head->sp_override, chain.at_later);
  EXPECT_EQ(d.deal()->settle_date, chain.settle) << "the settlement does not move";
  ocmo_forward_cashflows(d.h, OCMO_TRANCHE_STATSPARAM, 0);
  EXPECT_EQ(chain.head->sp_override, nullptr) << "the chain's first record clears the choice";
  ocmo_forward_cashflows(d.h, OCMO_TRANCHE_STATSPARAM, 5);
  EXPECT_EQ(d.last_error(), "OCMO_FORWARD_SETTLE_DATE: STATSPARAM for fwd date " +
                                std::to_string(ocmo_YyyyMmDd_addmo(chain.settle, 5)) +
                                " is not setup");
}

// The hand-made stream in the handle, put back at the end.
struct HandStream {
  OCMO *h;
  double *saved_principal, *saved_interest;
  int32_t saved_matures, saved_delay, saved_stage;
  std::vector<double> principal{0.0, 10.0, 20.0, 30.0}, interest{0.0, 1.0, 1.0, 1.0};
  explicit HandStream(OCMO *handle)
      : h(handle), saved_principal(h->ocmot_vprincipal), saved_interest(h->ocmot_vinterest),
        saved_matures(h->ocmot_matures), saved_delay(h->ocmot_delay_days),
        saved_stage(h->ocmo_run_stage) {
    h->ocmot_vprincipal = principal.data();
    h->ocmot_vinterest = interest.data();
    h->ocmot_matures = 3;
    h->ocmo_run_stage = 5;
  }
  ~HandStream() {
    h->ocmot_vprincipal = saved_principal;
    h->ocmot_vinterest = saved_interest;
    h->ocmot_matures = saved_matures;
    h->ocmot_delay_days = saved_delay;
    h->ocmo_run_stage = saved_stage;
  }
};

// Worked by hand: with rates 12 and 24 (1 % and 2 % a month) and no delay, principal grows
// 10 x 1.01 = 10.1, then (10.1 + 20) x 1.02 = 30.702, then (30.702 + 30) x 1.02 = 61.91604.
// A delay of 24 days earns each flow 0.2 of its month first; 54 days also moves every period to
// the next rate and discounts the last flow: 30 / 1.004; 95 days discounts all three flows, at
// 5/6, 11/6 and 17/6 months.
TEST(ReinvCashflows, ReinvestsToTheHorizon) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  HandStream s(d.h);
  struct Case {
    int32_t delay, horizon;
    std::vector<double> rates;
    double spread, principal, interest;
    const char *why;
  } cases[] = {
      {0, 3, {12.0, 24.0}, 0.0, 61.91604, 3.111204, "a full month at each rate"},
      {24, 3, {12.0, 24.0}, 0.0, 61.026408, 3.0705608, "0.2 of a month first"},
      {54, 3, {12.0, 24.0}, 0.0, 30.3208 + 30.0 / 1.004, 2.02808 + 1.0 / 1.004,
       "one month past the horizon"},
      {95, 3, {12.0, 24.0}, 0.0, 57.51983726780723, 2.8946090222050693, "all discounted"},
      {0, 3, {6.0}, 6.0, 61.00501, 3.060401, "one rate plus the spread"},
      {24, 3, {0.0}, 0.0, 60.0, 3.0, "no rate: the sums"},
      {0, 5, {0.0, 0.0}, 0.0, 60.0, 3.0, "periods past the stream add nothing"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    d.h->ocmot_delay_days = c.delay;
    double principal = -1.0, interest = -1.0;
    std::vector<double> rates = c.rates;
    ocmo_reinv_cashflows(d.h, 1, c.horizon, static_cast<int32_t>(rates.size()), rates.data(),
                         c.spread, &principal, &interest);
    EXPECT_EQ(d.last_error(), "");
    EXPECT_NEAR(principal, c.principal, 1e-9);
    EXPECT_NEAR(interest, c.interest, 1e-9);
  }
}

// After ocmo_stats on the run's tranche, rates of 0 give the sums of its own flows to the horizon.
TEST(ReinvCashflows, ReadsTheLatestStatistics) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_PRICE, 100.0), 0) << d.last_error();
  ASSERT_GE(d.h->ocmot_matures, 12);
  double principal = 0.0, interest = 0.0, rate = 0.0;
  for (int32_t k = 1; k <= 12; ++k) {
    principal += d.h->ocmot_vprincipal[k];
    interest += d.h->ocmot_vinterest[k];
  }
  double got_principal = -1.0, got_interest = -1.0;
  ocmo_reinv_cashflows(d.h, 1, 12, 1, &rate, 0.0, &got_principal, &got_interest);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_GT(principal, 0.0);
  EXPECT_NEAR(got_principal, principal, 1e-9 * principal);
  EXPECT_NEAR(got_interest, interest, 1e-9 * interest);
}

TEST(ReinvCashflows, Refusals) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  HandStream s(d.h);
  double rate = 5.0, principal = -1.0, interest = -1.0;
  d.h->ocmo_has_residual = 0;
  struct Case {
    int32_t stage, trancheno, n_rates;
    std::string message;
  } cases[] = {
      {4, 1, 1, "OCMO_REINV_CASHFLOWS:  prerequisite is OCMO_STATS"},
      {5, 1, 0, "OCMO_REINV_CASHFLOWS:  bad n_reinv_rates"},
      {5, 0, 1, "OCMO_REINV_CASHFLOWS:can't get tranche # 0; deal has no residual"},
  };
  for (const Case &c : cases) {
    d.h->ocmo_run_stage = c.stage;
    ocmo_reinv_cashflows(d.h, c.trancheno, 3, c.n_rates, &rate, 0.0, &principal, &interest);
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(principal, -1.0) << "nothing written";
  }
}

} // namespace
