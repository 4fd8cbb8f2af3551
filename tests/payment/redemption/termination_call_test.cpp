// Termination redemptions run through ocmo_cashflows. TERMDATE, given the terminate date of
// February 2026 as a caller sets it, terminates its collateral there and exercises a whole-deal AS_TERMINATION redemption from that date: the
// collateral run has priced the pools, so the redemption adds no principal of its own and the
// waterfall retires the bonds from the period's collateral principal. TERMCALL exercises its
// termination while the collateral is still outstanding, which the engine refuses by name.
#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "clock/block_dates.h"
#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "deal/items/group_record.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

void run(RedemptionDeal &d) {
  double speeds[2] = {0.0, 20.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

TEST(TerminationCall, AtTheTerminateDateTheBondsAreRetiredFromThePricedCollateral) {
  RedemptionDeal d("TERMDATE");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cm_set_deal_terminate_date(d.deal(), 20260225, 0);
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  const optrp end = deal->items.records.optredeems;
  ASSERT_NE(end, nullptr);
  const int32_t per = deal->store.last_stored_per;
  EXPECT_EQ(per, deal->clock.terminate_per);
  EXPECT_EQ(deal->clock.optredeem_per, per);
  EXPECT_EQ(deal->clock.optredeem_flags & (CMO_OPTREDEEM_DUE_BIT | CMO_OPTREDEEM_INT_BIT),
            CMO_OPTREDEEM_DUE_BIT | CMO_OPTREDEEM_INT_BIT);
  EXPECT_EQ(end->exec_date, cm_curper_to_deal_paydate(deal, per));
  EXPECT_EQ(end->price_p_paid, 0.0);
  const group *g0 = deal->v_groups[0];
  EXPECT_EQ(g0->gp_redeemed_as_termination, 1);
  // The collateral's principal of the termination period is its whole balance, and it pays the
  // bonds what they owed.
  expect_bonds_retired_from_collateral(deal, g0->run.gp_mb, per);

  // A second run whose redemption never comes due leaves no group marked as terminated by it.
  end->date = 20990101;
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_EQ(end->exec_date, 0);
  EXPECT_EQ(deal->v_groups[0]->gp_redeemed_as_termination, 0);
}

TEST(TerminationCall, CollateralTheRunLeftOutstandingIsRefusedByName) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  run(d);
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  const std::string message = d.last_error();
  EXPECT_NE(message.find("Termination of collateral the collateral run left outstanding "
                         "cm_setup_for_redeem_collat_as_termination is not supported yet"),
            std::string::npos)
      << message;
}

} // namespace
