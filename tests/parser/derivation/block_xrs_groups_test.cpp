// The block XRS group numbers of a deal without excess-servicing bands or XRS pseudo groups are
// all 0; any other deal waits for the band-by-band assignment.
#include "parser/derivation/block_xrs_groups.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "parser/collateral/collat_fixture.h"

namespace {

TEST(BlockXrsGroups, SettledOnlyWhereNoBandCanGiveOne) {
  struct Case {
    int8_t group1_kind; // -1: no group 1
    int32_t group1_bands;
    bool waits;
    const char *reason;
  } cases[] = {
      {-1, 0, false, "group 0 alone, no bands"},
      {CMO_GROUP_ORDINARY, 0, false, "an ordinary group without bands"},
      {CMO_GROUP_ORDINARY, 2, true, "a group with bands"},
      {CMO_GROUP_XRS, 0, true, "an XRS pseudo group"},
      {CMO_GROUP_XRS_WACIO, 0, true, "a WAC IO pseudo group"},
  };
  for (const Case &c : cases) {
    CollatDeal d;
    if (c.group1_kind >= 0) {
      group *g = cm_setup_group(&d.deal, 1);
      g->gp_kind = c.group1_kind;
      g->gp_nxrs = c.group1_bands;
    }
    block first, second;
    second.blk_xrs_groupno = 3; // a number that names no XRS group
    first.blk_next = &second;
    d.deal.items.cmo_blkp_list = &first;
    const int jumped = d.land([&] { cm_drive_block_xrs_groupno(&d.deal); });
    d.deal.items.cmo_blkp_list = nullptr;
    first.blk_next = nullptr;
    if (c.group1_kind >= 0) cm_setup_group(&d.deal, 1)->gp_nxrs = 0;
    EXPECT_EQ(jumped != 0, c.waits) << c.reason;
    if (c.waits) {
      EXPECT_EQ(d.text(), "Post-parse step cm_setup_block_xrs_groupno is not supported yet")
          << c.reason;
      EXPECT_EQ(first.blk_xrs_groupno, -999) << c.reason;
    } else {
      EXPECT_EQ(first.blk_xrs_groupno, 0) << c.reason;
      EXPECT_EQ(second.blk_xrs_groupno, 0) << c.reason;
    }
  }
}

} // namespace
