// Installing a pool list in PNOTEDEAL, whose loan L1 is split into notes NA and NB backing
// tranches A and B (note group 3): the tranches are linked to the notes of the installed list,
// and the group's association holds again only when every tranche found its note.
#include "api/support/collat_list_install.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"

namespace {

const tranche *tranche_named(cmop deal, int32_t trno) {
  for (const tranche *t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  return nullptr;
}

TEST(CollatListInstall, NoteTranchesFollowTheInstalledList) {
  struct Case {
    bool drop_l1;   // install L2 alone (L1 and its notes freed), else the deal's own list
    int32_t count;  // group 3's association count afterwards
    const char *why;
  } cases[] = {
      {false, 2, "the same notes again: both tranches linked, the association holds"},
      {true, 0, "the notes are gone: no tranche keeps a link, the association is dropped"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d("PNOTEDEAL");
    ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
    cmop deal = d.deal();
    pool *l1 = deal->run.pools;
    ASSERT_STREQ(l1->pi_pnum, "L1");
    cmoi_replace_coll_list(deal, c.drop_l1 ? l1->pi_next : l1, c.drop_l1 ? 1 : 0);
    EXPECT_EQ(d.last_error(), "");
    EXPECT_EQ(cm_group_at(deal, 3)->gp_pnote_assoc_mode, c.count);
    for (int32_t trno : {1, 2}) {
      const tranche *t = tranche_named(deal, trno);
      ASSERT_NE(t, nullptr);
      if (c.drop_l1) {
        EXPECT_EQ(t->t_pnote, nullptr) << trno;
      } else {
        ASSERT_NE(t->t_pnote, nullptr) << trno;
        EXPECT_STREQ(t->t_pnote->tag, trno == 1 ? "NA" : "NB");
        EXPECT_EQ(t->t_pnote->loan, l1);
      }
    }
  }
}

} // namespace
