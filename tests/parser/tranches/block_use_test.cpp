// USE clauses of block links: the share words, dollar amounts against the linked block's
// original balance (1000000 here), the sources after OF and the blocks built for expenses and
// credit enhancements.
#include "parser/tranches/block_use.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/tranches/expense_fixture.h"
#include "deal/items/credits.h"
#include "parser/tranches/expense_records.h"

using ::testing::HasSubstr;

namespace {

TEST(BlockUse, Shares) {
  struct Case {
    const char *text;
    double prin, share;
    const char *why;
  } cases[] = {
      {"500000 PO OF \"A1\"", 0.5, 0.0, "an amount scales both shares; PO drops interest"},
      {"250000 OF \"A1\"", 0.25, 0.25, "an amount alone"},
      {"PCT 50 25 OF \"A1\"", 0.5, 0.25, "percentages of principal and interest"},
      {"ALL OF \"A1\"", 1.0, 1.0, "the whole block"},
      {"IO OF \"A1\"", 0.0, 1.0, "interest only"},
      {"PO OF \"A1\"", 1.0, 0.0, "principal only"},
      {"0 IO OF \"A1\"", 0.0, 1.0, "an amount of 0 scales nothing"},
  };
  for (const Case &c : cases) {
    ExpenseDeal d;
    trblk link;
    ASSERT_EQ(d.on(c.text, [&] { pars_blk_use(&d.deal, &link, 1); }), 0) << c.why << d.msg();
    EXPECT_EQ(link.blk_no, 1) << c.why;
    EXPECT_DOUBLE_EQ(link.prin_share, c.prin) << c.why;
    EXPECT_DOUBLE_EQ(link.int_share, c.share) << c.why;
  }
}

// The block keyword's form reads no source: the tranche's link of the block takes the clause.
// Without a tranche that links the block there is no link to take it.
TEST(BlockUse, BlockKeyword) {
  ExpenseDeal d;
  ASSERT_EQ(d.on("100000 IO", [&] { cm_pars_blk_keyword_use(&d.deal, d.b, d.t); }), 0) << d.msg();
  const trblk &link = *d.t->t_blocks;
  EXPECT_EQ(link.blk_no, 1);
  EXPECT_DOUBLE_EQ(link.prin_share, 0.0);
  EXPECT_DOUBLE_EQ(link.int_share, 0.1);
  for (trp owner : {static_cast<trp>(nullptr), d.add_model_tranche(2, "OTHER")}) {
    EXPECT_NE(d.on("ALL", [&] { cm_pars_blk_keyword_use(&d.deal, d.b, owner); }), 0);
    EXPECT_THAT(d.msg(), HasSubstr("For deal TESTDEAL block A1: USE needs the tranche that links "
                                   "the block"));
  }
}

TEST(BlockUse, Refusals) {
  struct Case {
    const char *text;
    uint8_t notional;
    double origbal;
    const char *message;
  } cases[] = {
      {"ALL OF EXPENSE \"NOPE\"", 0, 1e6, "EXPENSE \"NOPE\" not defined yet"},
      {"ALL OF ECE \"NOPE\"", 0, 1e6, "ECE \"NOPE\" not defined yet"},
      {"500000 OF \"A1\"", 1, 1e6,
       "Can't use notional original balance for BLOCK USE $amt syntax. Try BLOCK USE PCT .. .."},
      {"500000 OF \"A1\"", 0, 0.0004,
       "Can't use $0 original balance for BLOCK USE $amt syntax. Try BLOCK USE PCT .. .."},
      {"ALL \"A1\"", 0, 1e6, "Expecting: \"OF\""},
  };
  for (const Case &c : cases) {
    ExpenseDeal d;
    d.b->blk_notional = c.notional;
    d.b->blk_origbal = c.origbal;
    trblk link;
    EXPECT_NE(d.on(c.text, [&] { pars_blk_use(&d.deal, &link, 1); }), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

// USE OF EXPENSE builds the expense's block once, at the tail of the deal's blocks, with the
// clock of its reference tranche's first block, and marks the top deal's optimal-interest flag.
TEST(BlockUse, ExpenseAndCreditBlocks) {
  ExpenseDeal d;
  d.b->blk_base_stage.stage_nextpay = 20240125;
  d.b->blk_delay = 24;
  ASSERT_EQ(d.records("EXPENSE \"FEE\" GROUP 1 = INTPMT \"A1\""), 0) << d.msg();
  trblk first, second;
  ASSERT_EQ(d.on("PCT 100 100 OF EXPENSE \"FEE\"", [&] { pars_blk_use(&d.deal, &first, 1); }), 0)
      << d.msg();
  ASSERT_EQ(d.on("ALL OF EXPENSE \"FEE\"", [&] { pars_blk_use(&d.deal, &second, 1); }), 0)
      << d.msg();
  const expp fee = d.expense("FEE");
  ASSERT_NE(fee->exp_blkp, nullptr);
  EXPECT_EQ(first.blk_no, 2);
  EXPECT_EQ(second.blk_no, 2) << "built once";
  EXPECT_EQ(d.deal.items.cmo_nblocks, 2);
  EXPECT_EQ(fee->exp_blkp->blk_tr_kind, 10);
  EXPECT_EQ(fee->exp_blkp->blk_groupno, 1);
  EXPECT_EQ(fee->exp_blkp->blk_delay, 0);
  EXPECT_EQ(fee->exp_blkp->blk_base_stage.stage_nextpay, 20240125) << "the source's clock";
  EXPECT_EQ(d.deal.run.use_unmodified_coupon_for_optint, 1);

  cmo_credit reserve;
  ItemModel::set_name(reserve.cr_name, "RES");
  reserve.cr_kind = 1;
  credp credits[] = {&reserve};
  d.deal.items.credits = credits;
  d.deal.items.n_credits = 1;
  trblk third;
  ASSERT_EQ(d.on("ALL OF ECE \"RES\"", [&] { pars_blk_use(&d.deal, &third, 1); }), 0) << d.msg();
  EXPECT_EQ(third.blk_no, 3);
  ASSERT_NE(reserve.cr_block, nullptr);
  EXPECT_EQ(reserve.cr_block->blk_tr_kind, 6) << "5 plus the credit kind";
  d.deal.items.credits = nullptr;
  d.deal.items.n_credits = 0;
}

} // namespace
