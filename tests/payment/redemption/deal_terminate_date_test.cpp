// The deal file's own TERMINATE date (TERMHDR: February 2026) gives the deal its terminate
// period, and the collateral run sells the collateral there: the waterfall retires the bonds from
// the period's collateral principal and the run ends with them.
#include <gtest/gtest.h>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "clock/deal_clock.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

TEST(DealTerminateDate, TheCollateralTerminatesAtTheDealsOwnTerminateDate) {
  RedemptionDeal d("TERMHDR");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  ASSERT_EQ(deal->clock.terminate_date, 20260225);
  const int32_t per = cm_deal_paydate_to_curper(deal, 20260225);
  EXPECT_EQ(deal->clock.terminate_per, per) << "set from the date once the clock is known";

  double speeds[2] = {0.0, 20.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_EQ(deal->store.last_stored_per, per);
  const mb &m = deal->v_groups[0]->run.gp_mb;
  EXPECT_GT(m.mb_vbalance[per - deal->clock.startper], 1'000'000.0) << "collateral is left to sell";
  expect_bonds_retired_from_collateral(deal, m, per);
}

} // namespace
