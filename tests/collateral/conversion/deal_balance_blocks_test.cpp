// Whether a block counts toward the deal balance: by its own mark with one top class, by the
// first top class with several, and by the PNOTE top classes when asked.
#include "collateral/conversion/deal_balance_blocks.h"

#include <gtest/gtest.h>

#include "payment/rules/class_fixture.h"

namespace {

// Top classes T (holding blocks 1 and 2) and P (a PNOTE class whose subclass S holds block 3).
struct TopDeal : ExpectDeal {
  cmo_class &t = add_class("T");
  cmo_class &p = add_class("P");
  cmo_class &s = add_class("S");
  block &b1 = add_member(t);
  block &b2 = add_member(t);
  block &b3 = add_member(s);
  block &b4 = add_block(a, 10, 10); // in no class
  classp tops[2] = {&t, &p};
  cmo_class *subs[1] = {&s};
  TopDeal() {
    p.class_combine_type = CMO_COMBINE_PNOTE;
    p.class_vsub = subs;
    p.class_nsub = 1;
    deal.items.cmo_vtop_classes = tops;
    deal.items.cmo_ntop_classes = 2;
  }
  ~TopDeal() {
    p.class_vsub = nullptr;
    deal.items.cmo_vtop_classes = nullptr;
  }
};

TEST(DealBalanceBlocks, TopClassesAndPnotes) {
  TopDeal d;
  struct Case {
    block *b;
    uint8_t outside;
    int8_t kind;
    int32_t pnote, ntop;
    int expect;
    const char *reason;
  } cases[] = {
      {&d.b4, 0, 0, 0, 1, 1, "one top class: a block of the deal counts"},
      {&d.b4, 1, 0, 0, 1, 0, "one top class: a block outside the deal does not"},
      {&d.b1, 0, 0, 0, 2, 1, "a member of the first top class counts"},
      {&d.b3, 0, 0, 0, 2, 0, "a block of another top class does not"},
      {&d.b1, 1, 0, 0, 2, 0, "a block outside the deal does not"},
      {&d.b1, 1, CMO_TK_EXCHANGE, 0, 2, 1, "unless its tranche is an EXCHANGE tranche"},
      {&d.b3, 0, 0, 1, 2, 0, "a PNOTE class whose subclass holds the block gives 0"},
      {&d.b1, 0, 0, 1, 2, 1, "with pnote the first top class still counts"},
  };
  for (const Case &c : cases) {
    c.b->blk_outside_of_deal = c.outside;
    c.b->blk_tr_kind = c.kind;
    d.deal.items.cmo_ntop_classes = c.ntop;
    EXPECT_EQ(cm_blk_contribute_to_dealbal(&d.deal, c.b, c.pnote), c.expect) << c.reason;
    c.b->blk_outside_of_deal = 0;
    c.b->blk_tr_kind = 0;
  }
  d.p.class_vblocks = d.s.class_vblocks;
  d.p.class_nblocks = d.s.class_nblocks;
  EXPECT_EQ(cm_blk_contribute_to_dealbal(&d.deal, &d.b3, 1), 1)
      << "a PNOTE class that holds the block itself gives 1";
  d.p.class_vblocks = nullptr;
}

} // namespace
