// Tranche marks derived from their blocks: the no-write-down refresh of a credit deal (only
// while block marks are pending; notional blocks do not count; a written NO_WRITEDOWN stays),
// and whether a tranche may be written up again by recoveries of prior losses.
#include <gtest/gtest.h>

#include "deal/items/item_model.h"
#include "parser/validation/tranche_writedown_marks.h"

namespace {

// Tranche A has blocks 1 and 2, B block 3 (notional), C block 4 (written NO_WRITEDOWN).
struct MarkDeal : ItemModel {
  trp a, b, c;
  MarkDeal() {
    a = add_tranche(1, "A", 2);
    b = add_tranche(2, "B", 1);
    c = add_tranche(3, "C", 1);
    build_vblocks(4);
    deal.items.cmo_nblocks = 4;
    blk(3)->blk_notional = 1;
    c->t_no_writedown = 2;
  }
};

TEST(NoWritedownRefresh, MarkedBlocksMarkTheirTranchesOnlyInACreditDealWithMarksPending) {
  const struct {
    uint8_t credit_deal, pending;
    int8_t a_mark, b_mark, c_mark;
    uint8_t pending_after, tranche_flag;
  } cases[] = {
      {1, 1, 1, 0, 2, 0, 1}, // A by its block 2; B's block is notional; C keeps its own mark
      {0, 1, 0, 0, 2, 1, 0}, // not a credit deal: nothing runs
      {1, 0, 0, 0, 2, 0, 0}, // no marks pending
  };
  for (const auto &k : cases) {
    MarkDeal d;
    d.deal.hdr.credit_deal = k.credit_deal;
    d.deal.blocks.cmo_blk_no_wd_changed = k.pending;
    d.blk(2)->blk_no_writedown = 1;
    d.blk(3)->blk_no_writedown = 1;
    d.blk(4)->blk_no_writedown = 1;
    cm_refresh_t_no_writedown(&d.deal);
    EXPECT_EQ(d.a->t_no_writedown, k.a_mark) << int(k.credit_deal) << int(k.pending);
    EXPECT_EQ(d.b->t_no_writedown, k.b_mark);
    EXPECT_EQ(d.c->t_no_writedown, k.c_mark);
    EXPECT_EQ(d.deal.blocks.cmo_blk_no_wd_changed, k.pending_after);
    EXPECT_EQ(d.deal.blocks.cmo_t_no_wd_changed, k.tranche_flag);
  }
}

TEST(RplResurrection, ATrancheMayResurrectWhenAnyOfItsBlocksMay) {
  MarkDeal d;
  EXPECT_EQ(cm_tranche_may_resurrect_by_rpl(&d.deal, d.a), 0);
  d.blk(2)->blk_may_resurrect = 1;
  EXPECT_EQ(cm_tranche_may_resurrect_by_rpl(&d.deal, d.a), 1);
  EXPECT_EQ(cm_tranche_may_resurrect_by_rpl(&d.deal, d.b), 0);
  EXPECT_EQ(cm_tranche_may_resurrect_by_rpl(&d.deal, nullptr), 0);
}

} // namespace
