// A group's running loss totals, one collateral period at a time: adding the period's cells and
// taking them out again (as a rebuilt period does) brings the totals back where they were.
// Group 1 of PNOTEDEAL (an asset-backed deal, whose groups carry loss vectors) at period 2.
#include "collateral/run/group_loss_accums.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/memory_blocks.h"

namespace {

TEST(GroupLossAccums, APeriodIsAddedAndTakenOutAgain) {
  OpenedDeal d("PNOTEDEAL");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  group *g = cm_group_at(deal, 1);
  mb &b = g->run.gp_mb;
  ASSERT_NE(b.mb_vlossprincipal, nullptr);
  ASSERT_NE(b.mb_vrecovprincipal, nullptr);
  deal->clock.collatper = 2;
  b.mb_vlossprincipal[2] = 100.0;
  b.mb_vrecovprincipal[2] = 30.0;
  b.mb_vlossprincipal[3] = 1e6; // another period: never read
  ASSERT_NE(b.mb_vdefaultamt, nullptr);
  b.mb_vdefaultamt[2] = 50.0;
  g->gp_loss_accum = 1000.0;
  g->gp_liquidate_accum = 2000.0;
  g->gp_default_accum = 3000.0;
  struct Case {
    int32_t remove;
    double loss, liquidated, defaulted;
    const char *why;
  } cases[] = {
      {0, 1070.0, 2100.0, 3050.0, "added: the net loss, the loss, the defaults"},
      {1, 1000.0, 2000.0, 3000.0, "taken out: back to the start"},
      {1, 930.0, 1900.0, 2950.0, "taken out once more: below it"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    cm_update_group_delinq_accum_etc(deal, g, c.remove);
    EXPECT_DOUBLE_EQ(g->gp_loss_accum, c.loss);
    EXPECT_DOUBLE_EQ(g->gp_liquidate_accum, c.liquidated);
    EXPECT_DOUBLE_EQ(g->gp_default_accum, c.defaulted);
  }
}

} // namespace
