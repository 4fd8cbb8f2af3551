// The clean-up period of the account holdbacks, in which everything still held falls due: the
// run's end, an executed optional redemption, or, for a deal without a terminate date, every
// leaf group paid down with the reinvestment period over.
#include "payment/holdbacks/holdback_period.h"

#include <gtest/gtest.h>

#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_setup.h"

namespace {

// Leaf groups 1 and 2 (they hold collateral lines) and group 0 above them; the run ends in
// period 10; the clock pays monthly from January 2024 (period 1).
struct CleanupPeriod : QuarterlyDeal {
  group *g[3] = {};
  void SetUp() override {
    QuarterlyDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      for (int32_t k = 0; k < 3; ++k) g[k] = cm_setup_group(deal, k);
    }), 0) << d.msg();
    g[1]->gp_skip = g[2]->gp_skip = CMO_GP_GROUND_LINES;
    deal->clock.endper = 10;
    deal->clock.curper_anchor_date = 20240125;
  }
};

TEST_F(CleanupPeriod, ByTheRunTheRedemptionAndThePaidDownCollateral) {
  struct Case {
    int32_t curper, optredeem_per, terminate_date, paid1, paid2, reinv_end;
    bool expected;
    const char *why;
  } cases[] = {
      {10, 0, 20300125, 0, 0, 0, true, "the run's last period"},
      {9, 0, 20300125, 0, 0, 0, false, "a period before the end"},
      {6, 5, 20300125, 0, 0, 0, true, "after an executed redemption"},
      {4, 5, 20300125, 0, 0, 0, false, "before the redemption's period"},
      {6, 0, 0, 4, 6, 0, true, "every leaf group paid down"},
      {6, 0, 0, 4, 7, 0, false, "group 2 pays down later"},
      {6, 0, 0, 4, 0, 0, false, "group 2 has not paid down (0)"},
      {6, 0, 20300125, 4, 6, 0, false, "with a terminate date the paid-down test is not made"},
      {6, 0, 0, 4, 6, 20240425, true, "the reinvestment period ended in period 4"},
      {6, 0, 0, 4, 6, 20240625, false, "the reinvestment period ends in this period"},
  };
  for (const Case &c : cases) {
    deal->curper = c.curper;
    deal->clock.collatper = c.curper - deal->clock.startper + 1;
    deal->clock.optredeem_per = c.optredeem_per;
    deal->clock.terminate_date = c.terminate_date;
    deal->clock.reinv_end_date = c.reinv_end;
    g[1]->gp_paiddown_per = c.paid1;
    g[2]->gp_paiddown_per = c.paid2;
    EXPECT_EQ(cm_holdback_release_cleanup_per(deal), c.expected) << c.why;
  }
}

} // namespace
