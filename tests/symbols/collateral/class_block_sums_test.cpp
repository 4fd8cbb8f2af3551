// Sums of a block amount over a class's member blocks: every member counts once, pseudo-tranche
// members only for EXCHANGE tranches; a field and a callable value take the same members.
#include "symbols/collateral/class_block_sums.h"

#include <gtest/gtest.h>

#include "payment/rules/class_fixture.h"

namespace {

TEST(ClassBlockSums, MembersAndPseudoTranches) {
  struct Case {
    uint8_t pseudo2;
    int8_t kind2;
    double expect;
    int counted;
    const char *reason;
  } cases[] = {
      {0, 0, 300.0, 2, "two ordinary members: 100 + 200"},
      {1, 0, 100.0, 1, "a member of a pseudo tranche is left out"},
      {1, CMO_TK_EXCHANGE, 300.0, 2, "unless its tranche is an EXCHANGE tranche"},
  };
  for (const Case &c : cases) {
    ExpectDeal d;
    cmo_class &k = d.add_class("C");
    d.add_member(k).blk_int_due = 100;
    block &b2 = d.add_member(k);
    b2.blk_int_due = 200;
    b2.blk_pseudo = c.pseudo2;
    b2.blk_tr_kind = c.kind2;
    EXPECT_DOUBLE_EQ(cm_class_sum_blks2(&d.deal, &k, &block::blk_int_due, 0), c.expect) << c.reason;
    const auto plus_one = [](const block *b) { return b->blk_int_due + 1; };
    EXPECT_DOUBLE_EQ(cm_class_sum_blks2(&d.deal, &k, plus_one, 0), c.expect + c.counted)
        << c.reason << ": a callable sees the same members";
  }
  ExpectDeal d;
  EXPECT_DOUBLE_EQ(cm_class_sum_blks2(&d.deal, &d.add_class("E"), &block::blk_curbal, 0), 0.0)
      << "a class without members sums to 0";
}

} // namespace
