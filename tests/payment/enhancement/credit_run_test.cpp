// A reserve fund through a whole cash-flow run: the plain fixture deal with a fund of 100,000 on
// tranche C, earning 6 %/yr (a month of 30/360 days each period) and capped at 90,000, its
// excess going to the deal's cash after the rules. The residual has taken the period's surplus
// by then, so the released cash waits in the account for the next period: against the same deal
// without the fund, the surplus of the second period grows by 10,500 (100,000 with 500 of
// interest, less the cap) and that of every later period by 450, the fund's interest.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "payment/interest/tranche_store.h"

namespace {

std::vector<double> surplus_of_run(OpenedDeal &d) {
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return {};
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const scen_dskio *scen = cm_cur_scen_dskiop(d.deal());
  return scen ? scen->scen_surplus : std::vector<double>{};
}

TEST(CreditRun, AReserveFundReleasesItsExcessAndItsBalanceAtTheEnd) {
  OpenedDeal plain("PLAINRUN"), funded("CREDITRUN");
  const std::vector<double> without = surplus_of_run(plain), with = surplus_of_run(funded);
  ASSERT_EQ(with.size(), without.size());
  cmop deal = funded.deal();
  const int32_t first = deal->clock.startper, last = deal->clock.endper;
  ASSERT_GT(static_cast<int32_t>(with.size()), last);
  EXPECT_EQ(with[first], without[first]);
  for (int32_t per = first + 1; per <= last; ++per) {
    SCOPED_TRACE(per);
    EXPECT_NEAR(with[per] - without[per], per == first + 1 ? 10500.0 : 450.0, 1e-6);
  }
  EXPECT_NEAR(deal->items.credit.cmo_vcred_balances[0], 90000.0, 1e-6);
}

} // namespace
