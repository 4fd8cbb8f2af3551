// A delayed interest balance through whole runs of the deal INTDELAY (tranche A of 5,000,000 at
// 5 % with INTBAL_DELAY 1, B of 3,000,000 at 5.25 % and C of 2,000,000 at 5.5 %, paid
// sequentially from two level-pay pools at 6 CPR). Every period is a regular 30/360 month, so a
// block's interest is its accruing balance times its coupon over 1200: A accrues on its balance
// at the end of the period before the previous one, B on its balance at the end of the previous
// period. Before the run's first period the balance is the start balance.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

const std::string kDirs =
    std::string(OCMO_TEST_DATA) + "/payment/period " + OCMO_TEST_DATA + "/payment/period";

struct Stored {
  double interest;
  double balance;
};

// One tranche's stored interest and balance by period.
using Flows = std::map<int32_t, Stored>;

struct RunFlows {
  Flows a, b;
};

Stored stored(cmop deal, int32_t trno, int32_t period) {
  cm_read_tranche_extended(deal, trno, period, 1.0, 0);
  return {deal->store.dskio_rec[DSKIOFLD_INTEREST], deal->store.dskio_rec[DSKIOFLD_BALANCE]};
}

RunFlows run_flows(OpenedDeal &d) {
  RunFlows f;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t) {
    f.a[deal->curper] = stored(deal, 1, deal->curper);
    f.b[deal->curper] = stored(deal, 2, deal->curper);
  });
  return f;
}

// The balance a tranche had at the end of `period`; its start balance before the run.
double balance_at(const Flows &f, int32_t period, double start) {
  const auto it = f.find(period);
  return it == f.end() ? start : it->second.balance;
}

void expect_lagged_interest(const Flows &f, int32_t lag, double start, double coupon,
                            const char *why) {
  for (const auto &[period, s] : f) {
    SCOPED_TRACE(period);
    const double base = balance_at(f, period - lag, start);
    EXPECT_NEAR(s.interest, base * coupon / 1200.0, 1e-6) << why;
  }
}

TEST(DelayedInterestBalanceRun, AccruesOnTheBalanceOfThePeriodBeforeThePrevious) {
  OpenedDeal d("INTDELAY", kDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  const RunFlows f = run_flows(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  ASSERT_GT(f.a.size(), 3u);
  // A pays down from the first period on, so every lag shows in its interest.
  const int32_t first = f.a.begin()->first;
  ASSERT_LT(f.a.at(first).balance, 5'000'000.0 - 1.0);
  EXPECT_NEAR(f.a.at(first).interest, 5'000'000.0 * 5.0 / 1200.0, 1e-6)
      << "the first period accrues on the start balance, not on an interest balance of 0";
  EXPECT_NEAR(f.a.at(first + 1).interest, 5'000'000.0 * 5.0 / 1200.0, 1e-6)
      << "the second period still accrues on the start balance";
  expect_lagged_interest(f.a, 2, 5'000'000.0, 5.0, "INTBAL_DELAY 1 lags two periods");
  expect_lagged_interest(f.b, 1, 3'000'000.0, 5.25, "a plain block lags one period");
}

} // namespace
