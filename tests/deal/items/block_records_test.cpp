// Block and tranche records: appending blocks, the current stage, the basic clock copy, the
// tranche ring, block names, and the teardown of blocks, stages and tranches with everything
// they own (the sanitizer build reports anything left behind).
#include <gtest/gtest.h>

#include <cstring>

#include "deal/items/block_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/opened_deal.h"
#include "deal/record/teardown.h"
#include "expr/parseval.h"

namespace {

// An opened deal with tranches 0 (the residual) to n, each appended and numbered in order.
struct BlockDeal : OpenedDeal {
  // Zeroed settings are enough for setup to succeed. EXPECT_EQ only records a failure, so a test
  // body would still run on a deal whose setup went wrong.
  BlockDeal() {
    OCMOMISC s = zero_settings();
    EXPECT_EQ(setup(&s), 0);
  }
  // Walks to the end of the list and counts the records passed, so a tranche's number is its
  // position: the first call makes number 0, the residual. A test that needs a residual must
  // therefore add it first. A failed allocation returns null before the list or the count is
  // touched.
  trp add_tranche(const char *name) {
    trp *tail = &deal->items.cmo_trp_list;
    int16_t no = 0;
    while (*tail) {
      tail = &(*tail)->t_next;
      ++no;
    }
    trp t = cmo_alloc_record<tranche>(deal);
    if (!t) return nullptr;
    // Copies at most CMO_ITEMNAME_SIZE - 1 characters, so a longer name is cut and the last byte
    // stays as the allocation left it.
    std::strncpy(t->t_name.text, name, CMO_ITEMNAME_SIZE - 1);
    t->t_trno = no;
    // Holds the highest tranche number, not the number of records: after four calls it is 3,
    // because the residual counts as 0.
    deal->items.cmo_ntranches = no;
    *tail = t;
    return t;
  }
  // Appends at the tail, so the order of the link calls decides a block's position in its tranche.
  // The block number is copied here, so the block must be numbered before it is linked. The back
  // pointer blk_trp is set too, but blk_tr_pos is not.
  void link(trp t, blkp b) {
    trblk **tail = &t->t_blocks;
    while (*tail) tail = &(*tail)->next;
    *tail = cmo_alloc_record<trblk>(deal);
    (*tail)->blk_no = b->blk_no;
    (*tail)->blk = b;
    ++t->t_nblocks;
    b->blk_trp = t;
  }
  // Takes the number from the deal's count after the append, so the first block is 1 and the
  // numbers follow list order.
  blkp add_block() {
    blkp b = cmo_append_block(deal);
    b->blk_no = deal->items.cmo_nblocks;
    return b;
  }
};

TEST(BlockRecords, AppendedBlocksAreNumberedInOrderWithTheBaseStageCurrent) {
  BlockDeal d;
  blkp b1 = d.add_block();
  blkp b2 = d.add_block();
  EXPECT_EQ(d.deal->items.cmo_blkp_list, b1);
  EXPECT_EQ(b1->blk_next, b2);
  EXPECT_EQ(d.deal->items.cmo_nblocks, 2);
  EXPECT_EQ(b2->blk_cur_stage, &b2->blk_base_stage);
  EXPECT_EQ(b2->blk_cur_cpn, &b2->blk_base_stage.stage_coupon);
  // blk_cur_cpn points into the base stage, but blk_cur_freq is a value of its own. A later change
  // to stage_freq shows there only after cm_init_current_stagep runs again.
  b2->blk_base_stage.stage_freq = 3;
  cm_init_current_stagep(d.deal, b2);
  EXPECT_EQ(b2->blk_cur_freq, 3) << "the current frequency is the base stage's";
}

// Adds the residual first so that it gets number 0, then three tranches. cm_make_rtranches links
// them 1, 2, 3 and back to 0, so a walk from cmo_first_trp meets the residual last and ends on its
// null link.
TEST(BlockRecords, TheRingOfTranchesRunsFromOneBackToTheResidual) {
  BlockDeal d;
  trp t0 = d.add_tranche("");
  trp t1 = d.add_tranche("A");
  trp t2 = d.add_tranche("B");
  trp t3 = d.add_tranche("C");
  cm_make_rtranches(d.deal);
  EXPECT_EQ(t1->t_rnext, t2);
  EXPECT_EQ(t2->t_rnext, t3);
  EXPECT_EQ(t3->t_rnext, t0) << "the last tranche points back at the residual";
  EXPECT_EQ(t0->t_rnext, nullptr) << "the residual's own link is not set";
  EXPECT_EQ(d.deal->items.cmo_first_trp, t1);
}

TEST(BlockRecords, BasicClockInformationComesFromTheFirstBlockUnlessGiven) {
  BlockDeal d;
  // Must run before the first add_block: with no source given and an empty block list there is
  // nothing to copy from, and the call ends in an error that run returns as a non-zero value.
  EXPECT_NE(d.run([&] { copy_basic_block_info(d.deal, nullptr, nullptr); }), 0);
  EXPECT_NE(d.msg().find("No blocks yet declared"), std::string::npos) << d.msg();

  blkp first = d.add_block();
  first->blk_base_stage.stage_freq = 3;
  first->blk_base_stage.stage_nextpay = 20240125;
  first->blk_base_stage.stage_payday = 25;
  first->blk_delay = 24;
  first->blk_dated_date = 20240101;
  first->blk_settle_date = 20231228;
  first->blk_intbal_delay = 1;
  first->blk_last_intpay_date = 20231225;
  // Stands between the first block and the target with a different frequency, so a copy from the
  // wrong block would give 6 instead of 3.
  blkp other = d.add_block();
  other->blk_base_stage.stage_freq = 6;
  blkp target = d.add_block();
  // Starts at a value other than 3, so the check below proves that the copy overwrites it.
  target->blk_reset_freq = 1;
  ASSERT_EQ(d.run([&] { copy_basic_block_info(d.deal, target, nullptr); }), 0);
  EXPECT_EQ(target->blk_base_stage.stage_freq, 3);
  EXPECT_EQ(target->blk_cur_freq, 3);
  EXPECT_EQ(target->blk_reset_freq, 3) << "the reset frequency follows the pay frequency";
  EXPECT_EQ(target->blk_base_stage.stage_nextpay, 20240125);
  EXPECT_EQ(target->blk_base_stage.stage_payday, 25);
  EXPECT_EQ(target->blk_delay, 24);
  EXPECT_EQ(target->blk_dated_date, 20240101);
  EXPECT_EQ(target->blk_settle_date, 20231228);
  EXPECT_EQ(target->blk_intbal_delay, 1);
  EXPECT_EQ(target->blk_last_intpay_date, 20231225);
  copy_basic_block_info(d.deal, target, other);
  EXPECT_EQ(target->blk_cur_freq, 6) << "a given source";
}

// A tranche with one block lends it its plain name, one with several adds # and the position
// counted from 1, and an unlinked block falls back to its number. Block 3 is the second block
// linked to B2, hence B2#2.
TEST(BlockRecords, BlockNamesFollowTheirTranche) {
  BlockDeal d;
  d.add_tranche("");
  trp single = d.add_tranche("A1");
  trp multi = d.add_tranche("B2");
  blkp a = d.add_block();
  blkp b1 = d.add_block();
  blkp b2 = d.add_block();
  d.add_block(); // block 4: no tranche links it
  d.link(single, a);
  d.link(multi, b1);
  d.link(multi, b2);
  struct Case {
    int32_t blockno;
    const char *name;
  } cases[] = {{1, "A1"}, {2, "B2#1"}, {3, "B2#2"}, {4, "Block 4"}};
  for (const Case &c : cases) EXPECT_EQ(dbgname_from_blockno(d.deal, c.blockno), c.name);
  int32_t position = 0;
  EXPECT_EQ(trp_from_blockno(d.deal, 3, 0, &position), multi);
  EXPECT_EQ(position, 2) << "the second block of B2";
  EXPECT_EQ(trp_from_blockno(d.deal, 4), nullptr);
  // A block record linked to its tranche answers from its own position.
  d.deal->items.cmo_blkp_vect = nullptr;
  // With the block vector gone, the answer has to come from the block record. link does not fill
  // blk_tr_pos, so the position is set by hand, and the local position goes back to 0 so that the
  // earlier 2 cannot pass for a new result.
  b2->blk_trp = multi;
  b2->blk_tr_pos = 2;
  position = 0;
  EXPECT_EQ(trp_from_blockno(d.deal, 3, 0, &position), multi);
  EXPECT_EQ(position, 2);
  // A third argument of 1 makes a block without a tranche an error; with the default the same
  // lookup returned null above.
  EXPECT_NE(d.run([&] { trp_from_blockno(d.deal, 4, 1); }), 0);
  EXPECT_EQ(d.msg(), "TRP_FROM_BLOCKNO: no tranche for block# (4)");
}

// The size includes the terminator and the returned count does not. Size 6 leaves room for five
// characters, LONGN, and size 1 only for the terminator, so the result is an empty string and 0.
TEST(BlockRecords, BlockNamesAreCutToTheBuffer) {
  BlockDeal d;
  d.add_tranche("");
  trp multi = d.add_tranche("LONGNAME");
  blkp b1 = d.add_block();
  blkp b2 = d.add_block();
  d.link(multi, b1);
  d.link(multi, b2);
  struct Case {
    int32_t size;
    const char *name;
    int32_t written;
  } cases[] = {{65, "LONGNAME#2", 10}, {6, "LONGN", 5}, {1, "", 0}};
  for (const Case &c : cases) {
    char buffer[65];
    // Filling the buffer with a non-zero byte makes a missing terminator show in the comparison,
    // where a chance zero could hide it.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(cm_sprintf_block_name(d.deal, 2, buffer, c.size), c.written) << c.size;
    EXPECT_STREQ(buffer, c.name) << c.size;
  }
}

// Every owned part of a block, its stages and its tranche is made; the deal teardown must give
// them all back (the sanitizer build fails on a leak) and empty the lists.
TEST(BlockRecords, TheDealTeardownReleasesBlocksStagesAndTranches) {
  BlockDeal d;
  trp t = d.add_tranche("T");
  t->t_type = cmo_copy_text(d.deal, "SEQ");
  blkp b = d.add_block();
  d.link(t, b);
  stage &base = b->blk_base_stage;
  base.stage_index_subname = cmo_copy_text(d.deal, "0DELAY");
  // Members assigned from make_unique are given back only when their owner is destroyed or they
  // are reset; releasing the raw memory of the record would leak them. The texts and vectors here
  // come from the deal's own allocation calls, so the teardown has to handle both kinds.
  base.stage_daycount = std::make_unique<daycount>();
  base.stage_busday = std::make_unique<businessday>();
  base.stage_formula = expr_dummy_parser("1");
  // The base stage lies inside the block, while this one is a separate record reached only through
  // stage_next. The teardown must follow that chain and release the name and margin expression it
  // finds there.
  stagep next = cmo_alloc_record<stage>(d.deal);
  next->stage_name = cmo_copy_text(d.deal, "STEP");
  next->stage_margin.expr = expr_dummy_parser("1");
  base.stage_next = next;
  b->blk_capflr = cmo_alloc_vector<capflr_entry>(d.deal, 2);
  // The count has to match the length of the vector allocated above.
  b->blk_n_capflr = 2;
  b->blk_index_deps = cmo_alloc_vector<int32_t>(d.deal, 4);
  b->blk_accrual_busday = std::make_unique<businessday>();
  b->blk_cpncap_daycount = std::make_unique<daycount>();
  // The history stage hangs on its own pointer, outside the stage_next chain, so it needs a
  // release of its own.
  b->blk_hist_stages = cmo_alloc_record<stage>(d.deal);
  d.deal->blocks.cmo_capflr_none = cmo_alloc_vector<capflr_entry>(d.deal, 1);
  // The deal record itself is still read after this call, which is why the lists and counts must
  // be reset and not just their contents released.
  cm_free(d.deal, 1);
  EXPECT_EQ(d.deal->items.cmo_blkp_list, nullptr);
  EXPECT_EQ(d.deal->items.cmo_trp_list, nullptr);
  EXPECT_EQ(d.deal->items.cmo_nblocks, 0);
  EXPECT_EQ(d.deal->blocks.cmo_capflr_none, nullptr);
}

// cm_free_stage takes the address of the slot so that it can null the caller's pointer, which
// makes a second call on the same slot harmless. The calls on empty slots and null arguments have
// no check of their own: they pass by returning.
TEST(BlockRecords, AStageSlotIsNulledAndAnEmptySlotIsLeftAlone) {
  BlockDeal d;
  stagep s = cmo_alloc_record<stage>(d.deal);
  s->stage_when_expr = expr_dummy_parser("1");
  cm_free_stage(d.deal, &s);
  EXPECT_EQ(s, nullptr);
  cm_free_stage(d.deal, &s);
  cm_free_stage(d.deal, nullptr);
  trp none = nullptr;
  cmo_free_tranche(d.deal, &none);
  cmo_free_blkp_elements(d.deal, nullptr);
}

} // namespace
