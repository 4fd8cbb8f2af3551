// A reserve fund through a whole cash-flow run: the plain fixture deal with a fund of 100,000 on
// tranche C, earning 6 %/yr (a month of 30/360 days each period) and capped at 90,000, its
// excess going to the deal's cash after the rules. The residual has taken the period's surplus
// by then, so the released cash waits in the account for the next period: against the same deal
// without the fund, the surplus of the second period grows by 10,500 (100,000 with 500 of
// interest, less the cap) and that of every later period by 450, the fund's interest. The
// released cash does not hold the collateral open: when it pays down, in period 360 (the last
// payment of the 360-month pool), the fund is closed out and both runs end there, the residual
// taking the fund's last 90,000 with the period's 450.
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
  constexpr int32_t kPaidDown = 360;
  EXPECT_EQ(deal->curper, kPaidDown);
  EXPECT_EQ(plain.deal()->curper, kPaidDown);
  for (int32_t per = first + 1; per <= last; ++per) {
    SCOPED_TRACE(per);
    const double grown = per == first + 1 ? 10500.0
                         : per == kPaidDown ? 450.0 + 90450.0
                         : per < kPaidDown  ? 450.0
                                            : 0.0;
    EXPECT_NEAR(with[per] - without[per], grown, 1e-6);
  }
  // The close-out draws the whole 90,000 into the account, beside the 450 of excess the last
  // period released there, and the residual takes them: nothing is left in the account.
  EXPECT_NEAR(deal->items.credit.cmo_vcred_balances[0], 0.0, 1e-6);
  EXPECT_NEAR(deal->items.rules.run.cmo_deal_cash, 0.0, 1e-6);
}

} // namespace
