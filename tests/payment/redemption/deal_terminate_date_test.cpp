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
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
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
  const int32_t p = per - deal->clock.startper + 1;
  EXPECT_GT(m.mb_vbalance[p - 1], 1'000'000.0);
  EXPECT_EQ(m.mb_vbalance[p], 0.0);
  EXPECT_NEAR(m.mb_vprincipal[p], m.mb_vbalance[p - 1], 1e-4);
  double principal = 0.0, owed = 0.0;
  for (int32_t t = 1; t <= 3; ++t) {
    cm_read_tranche_extended(deal, t, per - 1, 1.0, 0);
    owed += deal->store.dskio_rec[DSKIOFLD_BALANCE];
    cm_read_tranche_extended(deal, t, per, 1.0, 0);
    principal += deal->store.dskio_rec[DSKIOFLD_PRINCIPAL];
    EXPECT_NEAR(deal->store.dskio_rec[DSKIOFLD_BALANCE], 0.0, 1e-6) << t;
  }
  EXPECT_NEAR(principal, owed, 1e-4);
}

} // namespace
