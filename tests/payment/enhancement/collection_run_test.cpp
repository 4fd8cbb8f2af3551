// Master-trust fees and the collection account's interest through whole cash-flow runs of the
// plain fixture deal at 6 CPR, against the same deal without them: the tranches are paid alike,
// so every period's residual differs by what the fees took out of the collections or by what the
// account earned on them.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "deal/items/group_record.h"
#include "deal/runstate/groups.h"
#include "payment/enhancement/run_at_6cpr.h"
#include "payment/interest/tranche_store.h"

namespace {

struct Period {
  int32_t period;
  double collected, income;
};

// The run being watched; the callback has no argument of its own to carry it.
std::vector<Period> *watched = nullptr;

int watch_period(OCMO *h, int32_t, int32_t period, int32_t, int32_t, int32_t) {
  cmop deal = h->ocmo_cmop;
  watched->push_back({period, deal->coll_cash_total, deal->reinv_income});
  return 0;
}

std::vector<double> surplus_of_run(OpenedDeal &d, std::vector<Period> *periods = nullptr) {
  watched = periods;
  const bool ran = run_at_6cpr(d, periods ? &watch_period : nullptr);
  watched = nullptr;
  const scen_dskio *scen = ran ? cm_cur_scen_dskiop(d.deal()) : nullptr;
  return scen ? scen->scen_surplus : std::vector<double>{};
}

// 250 of master servicing and 500 of trustee fee (ADDL_AMT 2 * 250) leave the collections of
// group 0 every period: its interest and cash flow, so the residual is 750 lower.
TEST(CollectionRun, MasterTrustAdditionalFeesLeaveTheCollections) {
  OpenedDeal plain("PLAINRUN"), fees("MTFEERUN");
  const std::vector<double> without = surplus_of_run(plain), with = surplus_of_run(fees);
  ASSERT_EQ(with.size(), without.size());
  cmop deal = fees.deal(), plain_deal = plain.deal();
  const int32_t first = deal->clock.startper, last = deal->clock.endper;
  ASSERT_GT(static_cast<int32_t>(with.size()), last);
  const mb &m = deal->v_groups[0]->run.gp_mb, &p = plain_deal->v_groups[0]->run.gp_mb;
  int32_t collecting = 0;
  for (int32_t per = first; per <= last; ++per) {
    SCOPED_TRACE(per);
    const int32_t c = per - first + 1;
    if (p.mb_vcashflow[c] <= 0.0) continue; // past the collateral: the run has stopped
    ++collecting;
    EXPECT_NEAR(with[per], without[per] - 750.0, 1e-6);
    EXPECT_NEAR(m.mb_vinterest[c], p.mb_vinterest[c] - 750.0, 1e-6);
    EXPECT_NEAR(m.mb_vcashflow[c], p.mb_vcashflow[c] - 750.0, 1e-6);
  }
  EXPECT_GT(collecting, 300);
  const group *g0 = deal->v_groups[0];
  EXPECT_EQ(g0->sect.grp_master_serv.addl_amt_value, 250.0);
  EXPECT_EQ(g0->sect.grp_trustee.addl_amt_value, 500.0);
}

// The account earns 3 %/yr for 10 days (30/360) on each period's collateral cash, and the
// residual takes it: nothing stays in the account to earn at the next period's start.
TEST(CollectionRun, PoolCashEarnsForTheDaysItWaits) {
  OpenedDeal plain("PLAINRUN"), reinv("REINVRUN");
  std::vector<Period> periods;
  const std::vector<double> without = surplus_of_run(plain), with = surplus_of_run(reinv, &periods);
  ASSERT_EQ(with.size(), without.size());
  ASSERT_FALSE(periods.empty());
  int32_t earning = 0;
  for (const Period &s : periods) {
    SCOPED_TRACE(s.period);
    const double expected = s.collected * 10.0 * 3.0 / 36000.0;
    EXPECT_NEAR(s.income, expected, 1e-9 * (1.0 + expected));
    EXPECT_NEAR(with[s.period] - without[s.period], s.income, 1e-6);
    earning += s.income > 0.0;
  }
  EXPECT_GT(earning, 100);
}

// A run at the caller's rate of 6 %/yr earns twice what the deal's own 3 % gives; the next run on
// the handle without the caller's rates earns at the deal's rate again.
TEST(CollectionRun, CallerRatesHoldForTheirRunOnly) {
  OpenedDeal d("REINVRUN");
  double caller[] = {6.0};
  for (const double rate : {6.0, 3.0}) {
    SCOPED_TRACE(rate);
    ASSERT_NE(d.h, nullptr);
    d.h->ocmo_vcashflow_reinv_rates = rate == 6.0 ? caller : nullptr;
    d.h->ocmo_n_cashflow_reinv_rates = rate == 6.0 ? 1 : 0;
    std::vector<Period> periods;
    surplus_of_run(d, &periods);
    ASSERT_FALSE(periods.empty());
    for (const Period &s : periods)
      EXPECT_NEAR(s.income, s.collected * 10.0 * rate / 36000.0, 1e-9 * (1.0 + s.income)) << s.period;
  }
  d.h->ocmo_vcashflow_reinv_rates = nullptr;
}

} // namespace
