// The block XRS group numbers of a deal without excess-servicing bands or XRS pseudo groups are
// all 0 (a deal with them takes the band-by-band assignment, tested with it).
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
    const char *reason;
  } cases[] = {
      {-1, "group 0 alone, no bands"},
      {CMO_GROUP_ORDINARY, "an ordinary group without bands"},
  };
  for (const Case &c : cases) {
    CollatDeal d;
    if (c.group1_kind >= 0) {
      group *g = cm_setup_group(&d.deal, 1);
      g->gp_kind = c.group1_kind;
    }
    block first, second;
    second.blk_xrs_groupno = 3; // a number that names no XRS group
    first.blk_next = &second;
    d.deal.items.cmo_blkp_list = &first;
    const int jumped = d.land([&] { cm_drive_block_xrs_groupno(&d.deal); });
    d.deal.items.cmo_blkp_list = nullptr;
    first.blk_next = nullptr;
    EXPECT_EQ(jumped, 0) << c.reason << ": " << d.text();
    EXPECT_EQ(first.blk_xrs_groupno, 0) << c.reason;
    EXPECT_EQ(second.blk_xrs_groupno, 0) << c.reason;
  }
}

} // namespace
