// Block membership of collateral groups through their sub-groups, and the balance sums over
// blocks by balance kind, group and XRS filter.
#include "deal/items/block_balances.h"

#include <gtest/gtest.h>

#include "deal/items/item_model.h"
#include "deal/items/lookups.h"
#include "support/taking_trap.h"

namespace {

// Groups 1 to 5: group 1 lists 2, group 2 lists 3, group 4 is a SUBSET group listing 3, group 5
// is declared GROUND and lists 3. Blocks 1 and 2 lie in group 3, block 3 in group 2, block 4 in
// group 5.
struct GroupTree : ItemModel {
  GroupTree() {
    add_group(0);
    add_group(1, "G1", CMO_GROUP_ORDINARY, {2});
    add_group(2, "G2", CMO_GROUP_ORDINARY, {3});
    add_group(3, "G3");
    add_group(4, "G4", CMO_GROUP_SUBSET, {3});
    add_group(5, "G5", CMO_GROUP_ORDINARY, {3})->gp_skip = 2;
    add_tranche(1, "A", 2, 3);
    add_tranche(2, "B", 1, 2);
    add_tranche(3, "C", 1, 5);
  }
};

TEST(BlockInGroup, SubGroupsAreSearchedUnlessSubsetOrGround) {
  GroupTree m;
  struct Case {
    int32_t block, group, expected;
    const char *reason;
  } cases[] = {
      {1, 0, 1, "group 0 holds every block"},
      {4, 0, 1, "group 0 holds every block"},
      {1, 3, 1, "the block's own group"},
      {1, 2, 1, "group 2 lists group 3"},
      {1, 1, 1, "group 1 lists 2, which lists 3"},
      {3, 1, 1, "group 1 lists the block's group 2"},
      {3, 3, 0, "group 3 does not list group 2"},
      {1, 4, 0, "a SUBSET group holds only its own blocks"},
      {1, 5, 0, "a GROUND group holds only its own blocks"},
      {4, 5, 1, "but those it does hold"},
      {4, 1, 0, "group 5 is no sub-group of group 1"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_block_is_in_group(&m.deal, m.blk(c.block), c.group), c.expected) << c.reason;
}

TEST(BlockInGroup, AnUnknownGroupIsReportedAndHoldsNothing) {
  GroupTree m;
  TakingTrap trap(&m.deal);
  EXPECT_EQ(cm_block_is_in_group(&m.deal, m.blk(1), 9), 0);
  EXPECT_TRUE(trap.took("can't find GROUP# 9")) << m.msg();
}

TEST(BlockInGroup, GroupsListingEachOtherEndTheSearch) {
  ItemModel m;
  m.add_group(0);
  m.add_group(1, "G1", CMO_GROUP_ORDINARY, {2});
  m.add_group(2, "G2", CMO_GROUP_ORDINARY, {1});
  m.add_group(3, "G3");
  m.add_tranche(1, "A", 1, 3);
  EXPECT_EQ(cm_block_is_in_group(&m.deal, m.blk(1), 1), 0);
}

// Five blocks with distinct balances, so that every sum names the blocks in it:
//   block:     1      2      3      4      5
//   current:   1      2      4      8      16
//   original:  100    200    400    800    1600
//   settle:    10     20     40     80     160
struct BalanceDeal : GroupTree {
  pbbr reduced; // an ORIGBAL_REDUCED_TO schedule on block 2
  BalanceDeal() {
    add_tranche(4, "D", 1, 3);
    for (int i = 1; i <= 5; ++i) {
      const double scale = static_cast<double>(1 << (i - 1));
      blk(i)->blk_curbal = scale;
      blk(i)->blk_origbal = 100 * scale;
      blk(i)->blk_settle_bal = 10 * scale;
    }
    reduced.pbbr_balance = 150.0;
    blk(2)->blk_pbbr_list = &reduced;
  }
  ~BalanceDeal() { blk(2)->blk_pbbr_list = nullptr; }
};

TEST(BlockBalances, KindsGroupsAndXrsFiltersSelectTheirBlocks) {
  BalanceDeal m;
  m.blk(1)->blk_xrs_strip = -1; // XRS PO
  m.blk(3)->blk_xrs_strip = -2; // XRS IO
  m.blk(4)->blk_xrs_strip = 1;  // XRS 1
  m.blk(5)->blk_xrs_strip = 2;  // XRS 2
  struct Case {
    int32_t kind, group, xrs;
    double expected;
    const char *reason;
  } cases[] = {
      {4, 0, 0, 31, "current balances of every block"},
      {16, 0, 0, 31, "any kind other than 1 and 2 sums current balances"},
      {1, 0, 0, 100 + 150 + 400 + 800 + 1600, "block 2's first reduced-to amount"},
      {2, 0, 0, 310, "settlement balances"},
      {4, 3, 0, 1 + 2 + 16, "group 3: blocks 1, 2 and 5"},
      {4, 1, 0, 1 + 2 + 4 + 16, "group 1 through its sub-groups; block 4 lies in group 5"},
      {4, 0, 1, 1, "XRS PO blocks"},
      {4, 0, 3, 4, "XRS IO blocks"},
      {4, 0, 2, 2 + 16, "neither PO, IO nor XRS 1: blocks 2 and 5"},
      {4, 0, 4, 0, "an unknown filter keeps nothing"},
      {4, 0, -1, 0, "an unknown filter keeps nothing"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_get_blkbal(&m.deal, c.kind, c.group, c.xrs), c.expected) << c.reason;
}

// Pseudo and notionalised blocks never count; the credit-support basis keeps the bonds alone:
// an EXCHANGE block stands for the bonds it exchanges, and the blocks of the other items'
// tranches (an expense here) are no bonds. The plain sum (the XRS IO and PO balances) keeps them.
TEST(BlockBalances, PseudoExchangeItemAndNotionalisedBlocksAreLeftOut) {
  BalanceDeal m;
  m.blk(2)->blk_pseudo = 1;
  m.blk(3)->blk_flags = 1; // turned into a notional block
  m.blk(4)->blk_flags = 2; // another flag bit: kept
  EXPECT_EQ(cm_get_blkbal(&m.deal, 4, 0, 0), 1 + 8 + 16);
  EXPECT_EQ(cm_get_bond_blkbal(&m.deal, 4, 0, 0), 1 + 8 + 16);
  m.blk(1)->blk_tr_kind = CMO_TK_EXCHANGE;
  m.blk(5)->blk_tr_kind = CMO_TK_EXPENSE;
  EXPECT_EQ(cm_get_bond_blkbal(&m.deal, 4, 0, 0), 8);
  EXPECT_EQ(cm_get_blkbal(&m.deal, 4, 0, 0), 1 + 8 + 16);
}

} // namespace
