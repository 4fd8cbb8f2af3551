// The run-start values of a note group, through the opening of the fixture deal PNOTEDEAL: the
// group averages and posts the notes it names in place of their loan.
#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"

namespace {

// PNOTEDEAL: loan L1 (10,000,000, group 1) is split into notes NA (6,000,000, 360 months left)
// and NB (4,000,000, 300 months left) that back tranches A and B; L2 (4,000,000) is group 2;
// group 3 names the two notes. The note group opens with the notes' balances and averages the
// notes' terms, not its loan's; the loans' groups and the deal hold the loans alone.
TEST(PnoteGroupStart, TheNoteGroupOpensWithItsNotes) {
  OpenedDeal d("PNOTEDEAL");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  struct Case {
    int32_t groupno;
    double balance;  // period-0 balance, and the original balance of its average pool
    int32_t remterm; // of its average pool
    const char *why;
  } cases[] = {
      {0, 14'000'000.0, 360, "the deal: both loans, not the notes again"},
      {1, 10'000'000.0, 360, "the loan split into notes"},
      {2, 4'000'000.0, 360, "the loan without notes"},
      {3, 10'000'000.0, 336, "the notes: (6 x 360 + 4 x 300) / 10 months"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    const group *g = cm_group_at(deal, c.groupno);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->run.gp_mb.mb_vbalance[0], c.balance, 1e-6);
    ASSERT_NE(g->gp_wavg_pip, nullptr);
    EXPECT_NEAR(g->gp_wavg_pip->pi_origbal, c.balance, 1e-6);
    EXPECT_EQ(g->gp_wavg_pip->pi_remterm, c.remterm);
  }
}

} // namespace
