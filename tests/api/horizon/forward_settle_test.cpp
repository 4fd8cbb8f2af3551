// ocmo_forward_settle_date on the e2e pass-through after a run: the settlement moves forward and
// back, the handle's settlement date follows, and the parameter-record branch is refused as not
// built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

TEST(ForwardSettleDate, SettlementMovesAndTheHandleFollows) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_GE(d.h->ocmo_run_stage, 4) << d.last_error();
  const int32_t settle = static_cast<int32_t>(d.h->ocmo_settle_date);
  const int32_t later = ocmo_YyyyMmDd_addmo(settle, 3);
  ocmo_forward_settle_date(d.h, 1, later, 0);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_settle_date, later);
  EXPECT_EQ(d.deal()->settle_date, later);
  ocmo_forward_settle_date(d.h, 1, settle, 0);
  EXPECT_EQ(d.h->ocmo_settle_date, settle);
  EXPECT_EQ(d.deal()->settle_date, settle);
  // The tranche information stays whole: the statistics still find the run's tranche.
  EXPECT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_PRICE, 100.0), 0) << d.last_error();
  EXPECT_GT(d.h->ocmot_matures, 0);
}

// The statistics stream the handle shows after ocmo_stats: pay dates, principal, interest and
// balance of periods 0..matures.
struct Stream {
  int32_t matures = 0;
  double balance = 0.0, accrued = 0.0;
  std::vector<int32_t> dates;
  std::vector<double> principal, interest, balances;
};

Stream stream_of(const OCMO *h) {
  Stream s;
  s.matures = h->ocmot_matures;
  s.balance = h->ocmot_balance;
  s.accrued = h->ocmot_accrued;
  for (int32_t k = 0; k <= s.matures; ++k) {
    s.dates.push_back(h->ocmot_vpaydates[k]);
    s.principal.push_back(h->ocmot_vprincipal[k]);
    s.interest.push_back(h->ocmot_vinterest[k]);
    s.balances.push_back(h->ocmot_vbalance[k]);
  }
  return s;
}

// Price at a bond-equivalent yield (compounded twice a year), each flow discounted over the 30/360
// months from settlement to its pay date, less the accrued interest, per 100 of the balance.
double price_at(const Stream &s, int32_t settle, double yield) {
  auto months = [](int32_t from, int32_t to) {
    const int32_t a = from / 10000 * 360 + from / 100 % 100 * 30 + std::min(from % 100, 30);
    const int32_t b = to / 10000 * 360 + to / 100 % 100 * 30 + std::min(to % 100, 30);
    return (b - a) / 30.0;
  };
  double pv = 0.0;
  for (int32_t k = 1; k <= s.matures; ++k)
    pv += (s.principal[k] + s.interest[k]) / std::pow(1.0 + yield / 200.0, months(settle, s.dates[k]) / 6.0);
  return (pv - s.accrued) / s.balance * 100.0;
}

// Three months on, the statistics see what a buyer at the new date gets: the stream from the
// fourth payment on (entry 0 the balance after the third), its balance as the position, and
// the interest accrued over the same part of the period as at the first settlement (both dates
// are the 30th). Moving back gives the first statistics again.
TEST(ForwardSettleDate, StatisticsStartAtTheNewSettlement) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_GE(d.h->ocmo_run_stage, 4) << d.last_error();
  const int32_t settle = static_cast<int32_t>(d.h->ocmo_settle_date);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_YIELD, 7.0), 0) << d.last_error();
  const Stream at_settle = stream_of(d.h);
  const double price_at_settle = d.h->ocmot_price;
  ASSERT_GT(at_settle.matures, 12);
  ASSERT_LT(at_settle.dates[3], ocmo_YyyyMmDd_addmo(settle, 3));

  const int32_t later = ocmo_YyyyMmDd_addmo(settle, 3);
  ocmo_forward_settle_date(d.h, 1, later, 0);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_YIELD, 7.0), 0) << d.last_error();
  const Stream fwd = stream_of(d.h);
  EXPECT_EQ(fwd.matures, at_settle.matures - 3);
  EXPECT_EQ(fwd.dates[0], later);
  for (int32_t k = 1; k <= fwd.matures; ++k) {
    EXPECT_EQ(fwd.dates[k], at_settle.dates[k + 3]) << k;
    EXPECT_DOUBLE_EQ(fwd.principal[k], at_settle.principal[k + 3]) << k;
    EXPECT_DOUBLE_EQ(fwd.interest[k], at_settle.interest[k + 3]) << k;
  }
  EXPECT_DOUBLE_EQ(fwd.balance, at_settle.balances[3]);
  EXPECT_NEAR(fwd.accrued / fwd.interest[1], at_settle.accrued / at_settle.interest[1], 1e-12);
  EXPECT_NEAR(d.h->ocmot_price, price_at(fwd, later, 7.0), 1e-8);
  EXPECT_NEAR(price_at_settle, price_at(at_settle, settle, 7.0), 1e-8);

  ocmo_forward_settle_date(d.h, 1, settle, 0);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_YIELD, 7.0), 0) << d.last_error();
  EXPECT_EQ(d.h->ocmot_matures, at_settle.matures);
  EXPECT_DOUBLE_EQ(d.h->ocmot_balance, at_settle.balance);
  EXPECT_DOUBLE_EQ(d.h->ocmot_price, price_at_settle);
}

// A settlement past the tranche's last payment leaves no stream: nothing to price.
TEST(ForwardSettleDate, SettlementPastTheLastPayment) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_PRICE, 100.0), 0) << d.last_error();
  const int32_t last = d.h->ocmot_vpaydates[d.h->ocmot_matures];
  ocmo_forward_settle_date(d.h, 1, ocmo_YyyyMmDd_addmo(last, 1), 0);
  EXPECT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_PRICE, 100.0), 0) << d.last_error();
  EXPECT_EQ(d.h->ocmot_matures, 0);
  EXPECT_EQ(d.h->ocmot_balance, 0.0);
}

// With OCMO_TRANCHE_STATSPARAM the call chooses the chain's record of the forward date for later
// statistics and gives the months from the record chosen before; the deal's settlement stays.
TEST(ForwardSettleDate, ChoosesTheParameterRecordOfTheForwardDate) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  const int32_t settle = static_cast<int32_t>(d.h->ocmo_settle_date);
  EXPECT_EQ(ocmo_forward_settle_date(d.h, OCMO_TRANCHE_STATSPARAM, settle, 0), 0);
  EXPECT_EQ(d.last_error(), "OCMO_FORWARD_SETTLE_DATE: STATSPARAM not setup");

  StatsparamChain chain(d.h);
  EXPECT_EQ(ocmo_forward_settle_date(d.h, OCMO_TRANCHE_STATSPARAM, chain.later, 0), 6);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(chain.head->sp_override, chain.at_later);
  EXPECT_EQ(d.deal()->settle_date, settle);
  // The statistics price the chosen record's stream: six payments from its date.
  ASSERT_EQ(ocmo_stats(d.h, OCMO_TRANCHE_STATSPARAM, 0.0, OCMOPY_YIELD, 6.0), 0) << d.last_error();
  Stream left;
  left.matures = 6;
  left.balance = 100.0;
  for (int32_t k = 0; k <= 6; ++k) {
    left.dates.push_back(chain.at_later->sp_vdates[k]);
    left.principal.push_back(chain.principal[6 + k]);
    left.interest.push_back(chain.cashflow[6 + k] - chain.principal[6 + k]);
  }
  EXPECT_NEAR(d.h->ocmot_price, price_at(left, chain.later, 6.0), 1e-8);

  const int32_t unknown = ocmo_YyyyMmDd_addmo(settle, 1);
  EXPECT_EQ(ocmo_forward_settle_date(d.h, OCMO_TRANCHE_STATSPARAM, unknown, 0), 0);
  EXPECT_EQ(d.last_error(), "OCMO_FORWARD_SETTLE_DATE: STATSPARAM for fwd date " +
                                std::to_string(unknown) + " is not setup");
  EXPECT_EQ(chain.head->sp_override, chain.at_later);
  EXPECT_EQ(ocmo_forward_settle_date(d.h, OCMO_TRANCHE_STATSPARAM, settle, 0), -6);
  EXPECT_EQ(chain.head->sp_override, nullptr);
}

} // namespace
