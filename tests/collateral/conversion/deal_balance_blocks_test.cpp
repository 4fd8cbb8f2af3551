// Whether a block counts toward the deal balance: by its own mark with one top class, by the
// first top class with several, and by the PNOTE top classes when asked; and toward a note
// group's balance: by the PNOTE top class whose support-basis group it is.
#include "collateral/conversion/deal_balance_blocks.h"

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "payment/rules/class_fixture.h"

namespace {

// Top classes T (holding blocks 1 and 2) and P (a PNOTE class whose subclass S holds block 3).
struct TopDeal : ExpectDeal {
  // Members initialise in declaration order: the classes come first because the blocks and the two
  // pointer arrays below refer to them.
  cmo_class &t = add_class("T");
  cmo_class &p = add_class("P");
  cmo_class &s = add_class("S");
  block &b1 = add_member(t);
  block &b2 = add_member(t);
  block &b3 = add_member(s);
  block &b4 = add_block(a, 10, 10); // in no class
  // The deal and P only point at these arrays, so they are members and live as long as the
  // fixture.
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
    // Derived members are destroyed before the base part, so the pointers to them are cleared
    // while the arrays still exist.
    p.class_vsub = nullptr;
    deal.items.cmo_vtop_classes = nullptr;
  }
};

// Each row sets the block's marks and the number of top classes; a count of 1 leaves P out of the
// deal's list although the array still holds it.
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
    // Rows share blocks, so the marks go back to 0 here: b1 is outside the deal in one row and
    // must count again in the last. The class count needs no reset, as each row sets it.
    c.b->blk_outside_of_deal = 0;
    c.b->blk_tr_kind = 0;
  }
  // P borrows S's block list, so b3 is now its direct member; the same call gave 0 when only the
  // subclass held it. The count of 2 top classes is left from the last row.
  d.p.class_vblocks = d.s.class_vblocks;
  d.p.class_nblocks = d.s.class_nblocks;
  EXPECT_EQ(cm_blk_contribute_to_dealbal(&d.deal, &d.b3, 1), 1)
      << "a PNOTE class that holds the block itself gives 1";
  d.p.class_vblocks = nullptr;
}

// P lists b3 and b4 itself and is tied to group 3. As b4 is in no other class, its two rows differ
// only in the tranche kind, which turns the result from 0 to 1.
TEST(DealBalanceBlocks, NoteGroupBalances) {
  TopDeal d;
  block *members[2] = {&d.b3, &d.b4};
  d.p.class_vblocks = members;
  d.p.class_nblocks = 2;
  d.p.class_support_basis_group = 3;
  group notes;
  notes.gp_no = 3;
  group other;
  other.gp_no = 2;
  struct Case {
    const group *g;
    block *b;
    uint8_t associated, outside;
    int8_t kind;
    int32_t ntop;
    bool members;
    int expect;
    const char *reason;
  } cases[] = {
      {&notes, &d.b3, 1, 0, 0, 2, true, 1, "held by the group's PNOTE class"},
      {&notes, &d.b1, 1, 0, 0, 2, true, 0, "held by another top class only"},
      {&notes, &d.b3, 0, 0, 0, 2, true, 0, "the deal's notes are not tied to tranches"},
      {&notes, &d.b3, 1, 0, 0, 1, true, 0, "one top class: no note class"},
      {&other, &d.b3, 1, 0, 0, 2, true, 0, "the PNOTE class is another group's"},
      {&notes, &d.b4, 1, 1, 0, 2, true, 0, "a block outside the deal"},
      {&notes, &d.b4, 1, 1, CMO_TK_EXCHANGE, 2, true, 1, "outside, but of an EXCHANGE tranche"},
      {&notes, &d.b3, 1, 0, 0, 2, false, 0, "a note class without members"},
  };
  for (const Case &c : cases) {
    d.deal.grp.cmo_has_fully_associated = c.associated;
    c.b->blk_outside_of_deal = c.outside;
    c.b->blk_tr_kind = c.kind;
    d.deal.items.cmo_ntop_classes = c.ntop;
    // Only the pointer is cleared and the block count stays 2, so the last row shows that a null
    // list gives 0 whatever the count says.
    d.p.class_vblocks = c.members ? members : nullptr;
    EXPECT_EQ(cm_blk_contribute_to_pnote_bal(&d.deal, c.g, c.b), c.expect) << c.reason;
    c.b->blk_outside_of_deal = 0;
    c.b->blk_tr_kind = 0;
  }
  // The list is a local declared after the deal and so is destroyed before it; the fixture's
  // destructor does not clear this pointer itself.
  d.p.class_vblocks = nullptr;
}

} // namespace
