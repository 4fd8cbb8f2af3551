// The plain fixture deal's first period on the engine's own period services: every block is paid
// its interest (previous balance x coupon / 1200 for these monthly 30/360 blocks) and the period
// ends at its posting without an error.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/blocks.h"
#include "payment/period/period_fixture.h"
#include "payment/period/period_steps.h"
#include "support/taking_trap.h"

namespace {

TEST(PlainRunInterest, FirstPeriodPaysEveryBlockItsInterest) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  cmop deal = d.deal;
  deal->clock.endper = deal->clock.startper;
  TakingTrap trap(deal);
  EXPECT_EQ(cm_pay_1_period(deal), 1);
  for (const std::string &m : trap.messages) ADD_FAILURE() << m;
  struct Expect {
    const char *tranche;
    double balance, coupon;
  } expects[] = {{"A", 5'000'000, 5.0}, {"B", 3'000'000, 5.25}, {"C", 2'000'000, 5.5}};
  for (const Expect &e : expects) {
    const block *found = nullptr;
    for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next)
      if (b->blk_trp && std::string(b->blk_trp->t_name.text) == e.tranche) found = b;
    ASSERT_NE(found, nullptr) << e.tranche;
    EXPECT_EQ(found->b_int_per, deal->curper) << e.tranche;
    EXPECT_EQ(found->b_ndays_accrue, 30) << e.tranche;
    EXPECT_NEAR(found->blk_period_int, e.balance * e.coupon / 1200, 0.005) << e.tranche;
    EXPECT_NEAR(found->b_beg_accr_bal, e.balance, 0.005) << e.tranche;
  }
}

} // namespace
