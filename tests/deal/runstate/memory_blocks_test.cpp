// Memory blocks: the vectors each type carries, growth with the history entries, the additional
// vectors, temporary and shifted blocks, the deep copy and the release on errors.
#include "deal/runstate/memory_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "deal/items/group_record.h"
#include "deal/runstate/run_fixture.h"
#include "support/taking_trap.h"

namespace {

// Each test sets the deal's vector size, allocates or copies blocks under it, and checks which
// vectors exist, how long they are and what they hold. The fixture's hook records the byte size of
// each live allocation, which is how a test reads a vector's length and counts what a failed call
// left behind. The allocator reads its size from the deal and not from an argument, so `vect_len`
// has to be set before the call it is meant for. Tests that allocate blocks free them at their
// end, while the shifted block stays with the top deal.
struct MemoryBlocks : RunFixture {
  // Runs the allocator inside `d.run`, so a raised error comes back as a nonzero code and fails
  // the expectation here, with the deal's message. Passing null asks for a new block; passing a
  // block reallocates it. The result stays null if the call is left by an error.
  mb *alloc(mb *block, int32_t type, int shape = 0) {
    mb *result = nullptr;
    EXPECT_EQ(d.run([&] { result = cmomb_alloc_realloc(deal, block, type, shape); }), 0) << d.msg();
    return result;
  }
  void free_block(mb *&block) { cmo_mb_free_record(deal, &block); }
};

TEST_F(MemoryBlocks, WhichVectorsEachTypeCarries) {
  deal->vect_len = 480;
  deal->alloc_vect_len = 480;
  mb *pool_block = alloc(nullptr, CMO_MB_POOL);
  mb *group_block = alloc(nullptr, CMO_MB_GROUP);
  mb *util_block = alloc(nullptr, CMO_MB_UTIL);
  // Each row names a vector by pointer to member, so one loop can check the same field in the
  // three blocks. The flags say whether the pointer should be set, not what the vector holds.
  struct Case {
    double *mb::*field;
    bool in_pool, in_group, in_util;
    const char *reason;
  } cases[] = {
      {&mb::mb_vballoon, true, false, false, "balloon switch off"},
      {&mb::mb_voptimalinterest, true, false, false, "optimal-interest switch off"},
      {&mb::mb_voptimalinterest_premod, true, false, false, "premodified-coupon switch off"},
      {&mb::mb_vcoupon_premod, true, false, false, "premodified-coupon switch off"},
      {&mb::mb_vnotional, false, true, true, "released in pool blocks, fresh in utility blocks"},
      {&mb::mb_vindexrate, true, false, false, "types 0 and 1 only"},
      {&mb::mb_vlossprincipal, true, true, false, "loss set"},
      {&mb::mb_vbalance, true, true, true, "every type"},
      {&mb::mb_vpikcurbal, true, true, false, "credit switch off for utility blocks"},
      {&mb::mb_vforb_pend, true, false, false, "calculator blocks: forbearance pending"},
      {&mb::mb_vdeferbal, true, false, false, "calculator blocks: forbearance pending"},
      {&mb::mb_vintshortfall, true, false, false, "calculator blocks: forbearance pending"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(pool_block->*c.field != nullptr, c.in_pool) << c.reason;
    EXPECT_EQ(group_block->*c.field != nullptr, c.in_group) << c.reason;
    EXPECT_EQ(util_block->*c.field != nullptr, c.in_util) << c.reason;
  }
  for (mb *b : {pool_block, group_block, util_block}) {
    EXPECT_EQ(b->mb_vpaydates, nullptr);
    EXPECT_EQ(b->hd.mb_ready, 1);
    // A vector has 21 entries more than the block's size: 480 gives 501, indexes 0 to 500.
    EXPECT_EQ(entries(b->mb_vbalance), 501);
    EXPECT_NE(b->mb_workp, nullptr);
  }
  EXPECT_EQ(pool_block->loss, pool_block) << "the loss set is marked as present";
  free_block(pool_block);
  free_block(group_block);
  free_block(util_block);
}

// Capacity 600 with a deal size of 480: pool blocks keep their capacity, group blocks take the
// deal's size without shrinking their vectors.
TEST_F(MemoryBlocks, ReallocationBelowTheCapacity) {
  deal->vect_len = 600;
  deal->alloc_vect_len = 600;
  mb *pool_block = alloc(nullptr, CMO_MB_POOL);
  mb *group_block = alloc(nullptr, CMO_MB_GROUP);
  // One vector is dropped from each block so that the reallocation has a gap to fill. The lengths
  // of the refilled vectors then show which size was used: 621 entries for capacity 600, 501 for
  // size 480.
  cmo_release(deal, pool_block->mb_vballoon);
  cmo_release(deal, group_block->mb_vcoupon);
  double *balance = pool_block->mb_vbalance;
  deal->vect_len = 480;
  deal->alloc_vect_len = 480;
  alloc(pool_block, CMO_MB_POOL);
  alloc(group_block, CMO_MB_GROUP);
  EXPECT_EQ(pool_block->hd.mb_vectsize, 600);
  EXPECT_EQ(pool_block->mb_vbalance, balance);
  EXPECT_EQ(entries(pool_block->mb_vbalance), 621);
  EXPECT_EQ(entries(pool_block->mb_vballoon), 621) << "a missing vector gets the capacity";
  EXPECT_EQ(group_block->hd.mb_vectsize, 480);
  // The last index follows the new size, 480 + 20, even though vectors that were already present
  // still have 621 entries.
  EXPECT_EQ(group_block->hd.mb_lastidx, 500);
  EXPECT_EQ(entries(group_block->mb_vbalance), 621);
  EXPECT_EQ(entries(group_block->mb_vcoupon), 501);
  EXPECT_EQ(deal->vect_len, 480) << "the deal's sizes are put back";
  EXPECT_EQ(deal->alloc_vect_len, 480);
  free_block(pool_block);
  free_block(group_block);
}

TEST_F(MemoryBlocks, GrowthMovesTheHistoryWhenRestored) {
  for (bool restored : {true, false}) {
    // The sizes are set again on each pass because the pass before left the deal at 600, and the
    // block must start with 501 entries.
    deal->vect_len = 480;
    deal->alloc_vect_len = 480;
    deal->run.cmo_collat_cf_restored = restored;
    mb *b = alloc(nullptr, CMO_MB_POOL);
    // Indexes 485 to 500 are the last 16 entries of the 501. Storing the index as the value makes
    // a moved entry recognisable.
    for (int32_t i = 485; i <= 500; ++i) b->mb_vbalance[i] = b->mb_vcoupon[i] = i;
    deal->vect_len = 600;
    alloc(b, CMO_MB_POOL);
    EXPECT_EQ(entries(b->mb_vbalance), 621);
    if (restored) {
      for (int32_t i = 485; i <= 500; ++i) {
        EXPECT_EQ(b->mb_vbalance[i], 0.0) << i;
        // Growth from 480 to 600 shifts the history by 120, so 485 lands at 605 and 500 at 620,
        // the last entry of the longer vector.
        EXPECT_EQ(b->mb_vbalance[i + 120], i) << i;
      }
    } else {
      EXPECT_EQ(b->mb_vbalance[485], 485.0);
      EXPECT_EQ(b->mb_vbalance[605], 0.0);
    }
    EXPECT_EQ(b->mb_vcoupon[485], 485.0) << "a rate vector keeps no history";
    EXPECT_EQ(b->mb_vcoupon[605], 0.0);
    free_block(b);
  }
}

TEST_F(MemoryBlocks, AdditionalVectorsFollowTheSelection) {
  deal->vect_len = 100;
  deal->run.select_ocmot_vectors[131] = 1;
  deal->run.select_ocmot_vectors[140] = 1;
  mb *b = alloc(nullptr, CMO_MB_POOL);
  // Selector 131 maps to additional vector 0 and selector 140 to vector 9, the offset being 131.
  // The mask has one bit for each vector present, here 1 + 512 = 513.
  EXPECT_EQ(b->mb_addlvect_mask, (1u << 0) | (1u << 9));
  EXPECT_EQ(entries(b->mb_vaddl[9]), 121);
  EXPECT_EQ(deal->run.cmo_has_addlvects, 1);
  deal->run.select_ocmot_vectors[131] = 0;
  deal->run.select_ocmot_vectors[140] = 0;
  // Nothing is selected any more, so the last argument decides: 1 keeps the vectors already there,
  // 0 releases them and clears their mask bits.
  cmomb_alloc_addlvects(deal, nullptr, b, 1);
  EXPECT_NE(b->mb_vaddl[0], nullptr) << "keep mode leaves present vectors";
  cmomb_alloc_addlvects(deal, nullptr, b, 0);
  for (double *v : b->mb_vaddl) EXPECT_EQ(v, nullptr);
  EXPECT_EQ(b->mb_addlvect_mask, 0u);
  free_block(b);
}

TEST_F(MemoryBlocks, TemporaryBlockLength) {
  struct Case {
    int32_t size, expected;
  } cases[] = {{480, 1242}, {1500, 1542}};
  for (const Case &c : cases) {
    deal->vect_len = c.size;
    mb *b = nullptr;
    ASSERT_EQ(d.run([&] { b = cmo_temp_mb_alloc(deal); }), 0) << d.msg();
    EXPECT_EQ(deal->run.temp_mb_vect_len, c.expected);
    EXPECT_EQ(entries(b->mb_vprincipal), c.expected);
    EXPECT_EQ(deal->vect_len, c.size);
    EXPECT_EQ(b->hd.mb_serv_rate, 0.5);
    free_block(b);
  }
}

TEST_F(MemoryBlocks, DeepCopyIntoNewAndGivenBlocks) {
  deal->vect_len = 100;
  mb *src = alloc(nullptr, CMO_MB_STANDALONE);
  src->mb_vbalance[100] = 7.0;
  src->mb_vprepay[2] = 3.0;
  src->mb_vforb_pend[5] = 4.0;
  src->hd.mb_n_vprepay = 2;
  src->mb_vdefault[1] = 5.0;
  src->hd.mb_n_vdefault = 1;
  // Speeds and defaults loaded into a block that owns its vectors: the head points at its own.
  src->hd.mb_vprprate = src->mb_vprepay;
  // These head pointers are aliases of the block's own vectors. A plain copy of the head would
  // leave the new block pointing into the source, so the copy has to redirect them to its own
  // vectors.
  src->hd.mb_vdefrate = src->mb_vdefault;
  src->mb_ppcp = cmo_alloc_record<mbppc>(deal);
  src->mb_ppcp->mbppc_name = orvexsys_cpymalloc("CURVE", &deal->ctx);
  src->mb_ppcp->mbppc_periods = 2;
  src->mb_ppcp->mbppc_ramp = cmo_alloc_vector<double>(deal, 2);
  // The deal is now larger than the source, which separates the two sizes: the copy's vectors get
  // 200 + 21 entries, while its head still says 100.
  deal->vect_len = 200;
  mb *copy = cm_cpymalloc_mbp(deal, nullptr, src);
  EXPECT_EQ(entries(copy->mb_vbalance), 221) << "room for the deal's size";
  EXPECT_EQ(copy->mb_vbalance[100], 7.0);
  EXPECT_EQ(copy->hd.mb_vectsize, 100) << "the head is the source's";
  EXPECT_EQ(copy->mb_vprepay[2], 3.0);
  EXPECT_EQ(copy->hd.mb_vprprate, copy->mb_vprepay) << "the copy's speeds are its own copy's";
  EXPECT_EQ(copy->hd.mb_vdefrate, copy->mb_vdefault) << "and so are its defaults";
  EXPECT_EQ(copy->hd.mb_vdefrate[1], 5.0);
  EXPECT_NE(copy->mb_vforb_pend, src->mb_vforb_pend) << "pending forbearance is the copy's own";
  EXPECT_EQ(copy->mb_vforb_pend[5], 4.0);
  EXPECT_EQ(copy->mb_owns_assumvects, 1);
  EXPECT_NE(copy->mb_ppcp->mbppc_name, src->mb_ppcp->mbppc_name);
  EXPECT_STREQ(copy->mb_ppcp->mbppc_name, "CURVE");
  EXPECT_NE(copy->mb_workp, src->mb_workp);
  // The loss pointer refers to its own block as a marker, so the copy must point to itself and not
  // to the source.
  EXPECT_EQ(copy->loss, copy);

  // A given destination with shorter vectors and borrowed assumption vectors.
  deal->vect_len = 50;
  // At size 50 the vectors have 71 entries, too few for the source's index 100, so the copy has to
  // grow them first.
  mb *small = alloc(nullptr, CMO_MB_POOL);
  double borrowed[4] = {9, 9, 9, 9};
  small->mb_vprepay = borrowed;
  // With the ownership flag at 0 the prepayment vector belongs to someone else, here an array on
  // the stack. The copy must give the block a vector of its own, leaving the array's 9s untouched.
  small->mb_owns_assumvects = 0;
  deal->vect_len = 200;
  cm_cpymalloc_mbp(deal, small, src);
  EXPECT_GE(entries(small->mb_vbalance), 121) << "grown before the copy";
  EXPECT_EQ(small->mb_vbalance[100], 7.0);
  EXPECT_NE(small->mb_vprepay, borrowed) << "a borrowed vector is not written";
  EXPECT_EQ(borrowed[2], 9.0);
  EXPECT_EQ(small->mb_vprepay[2], 3.0);
  EXPECT_EQ(small->hd.mb_vprprate, small->mb_vprepay) << "a given block's too";
  EXPECT_EQ(hook.size_mismatches, 0);
  free_block(small);
  free_block(copy);
  free_block(src);
}

TEST_F(MemoryBlocks, ErrorsReleaseWhatTheCallMade) {
  deal->vect_len = 100;
  deal->alloc_vect_len = 100;
  // The count is taken before the failing call, so an equal count afterwards shows that the partly
  // built block was released.
  const size_t live_before = hook.live.size();
  mb *none = nullptr;
  EXPECT_NE(d.run([&] { none = cmomb_alloc_realloc(deal, nullptr, 4, 0); }), 0);
  EXPECT_NE(d.msg().find("CMOMB_ALLOC:  CMOMB_ALLOC_# ? (4)"), std::string::npos) << d.msg();
  EXPECT_EQ(hook.live.size(), live_before) << "the new block is released";
  // The size is also intact when the call is left by an error.
  EXPECT_EQ(deal->vect_len, 100);
  EXPECT_NE(d.run([&] { cm_cpymalloc_mbp(deal, nullptr, nullptr); }), 0);
  EXPECT_NE(d.msg().find("CM_CPYMALLOC_MBP:  old_mbp is NULL"), std::string::npos);
}

// A bad type taken by an error trap builds no block of that type: the caller's block (or none)
// comes back as it was, and nothing is allocated.
TEST_F(MemoryBlocks, BadTypeTakenByATrapBuildsNothing) {
  mb *given = alloc(nullptr, CMO_MB_UTIL);
  ASSERT_NE(given, nullptr);
  const int32_t kind = given->kind;
  const size_t live = hook.live.size();
  // While this trap is in place the errors are taken and the calls return normally. That is why
  // `alloc`, which expects a zero code, can be used here with bad types.
  TakingTrap trap(deal);
  EXPECT_EQ(alloc(nullptr, 4), nullptr);
  EXPECT_EQ(alloc(given, -1), given);
  EXPECT_EQ(given->kind, kind);
  EXPECT_EQ(hook.live.size(), live);
  EXPECT_TRUE(trap.took("CMOMB_ALLOC_# ? (4)"));
  free_block(given);
}

TEST_F(MemoryBlocks, ShiftedBlockIsSharedWithTheTopDeal) {
  deal->vect_len = 60;
  mb *top_block = nullptr;
  ASSERT_EQ(d.run([&] { top_block = cm_get_shifted_pool_mbp(deal); }), 0) << d.msg();
  OpenedDeal child;
  ASSERT_EQ(child.setup(&settings), 0);
  // The child is set up as a deal of its own, so its links to the top deal are made by hand. The
  // request through the child must then return the top deal's block.
  child.deal->matriarch = deal;
  child.deal->parent = deal;
  EXPECT_EQ(cm_get_shifted_pool_mbp(child.deal), top_block);
  child.deal->shifted_pool_mbp = nullptr; // the top deal frees it
  child.deal->parent = nullptr;
  // The child is its own top deal again before it goes out of scope, so nothing in it still refers
  // to the other deal.
  child.deal->matriarch = child.deal;
}

TEST(CopyTail, KeepsTheTailAtTheNewEnd) {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&settings), 0);
  auto *v = cmo_alloc_vector<double>(d.deal, 20);
  for (int i = 0; i < 20; ++i) v[i] = i + 1;
  // The sizes are in bytes: 20 entries grow to 40 and the last 16 are the tail. Entries 0 to 3
  // stay, the tail's values 5 to 20 move to indexes 24 to 39, and the 20 entries between are zero,
  // including the tail's old places.
  v = static_cast<double *>(cmo_realloc_vect_copy_tail(d.deal, v, 160, 320, 128));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], i + 1);
  for (int i = 4; i < 24; ++i) EXPECT_EQ(v[i], 0.0) << i;
  for (int i = 24; i < 40; ++i) EXPECT_EQ(v[i], i - 24 + 5) << i;
  cmo_release(d.deal, v);
}

} // namespace
