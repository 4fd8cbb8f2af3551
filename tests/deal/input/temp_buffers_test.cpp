// Tests of the temporary-buffer pool: reuse order, the count check, giving back twice, the
// release at the end of the outermost public call only, and the cross-deal cache.
#include "deal/input/temp_buffers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "deal/input/reader_fixture.h"

namespace {

using ::testing::HasSubstr;

TEST(TempBuffers, TenthBufferIsReportedAtLevel12AndStillDelivered) {
  ReaderDeal r(12);
  r.skip_non_fatal();
  std::vector<char *> taken;
  for (int i = 0; i < 9; ++i) taken.push_back(cm_alloc_tmpbuff(&r.deal));
  EXPECT_EQ(r.msg(), "") << "nine at once raise nothing";
  taken.push_back(cm_alloc_tmpbuff(&r.deal));
  EXPECT_NE(taken.back(), nullptr);
  EXPECT_THAT(r.msg(), HasSubstr("CMOUTIL2: assert(xenvp->xenv_n_tmpbuff_allocated < 10) hit"));
  EXPECT_EQ(cm_reader_env(&r.deal).xenv_n_tmpbuff_allocated, 10);
  cm_free_active_tmpbuffs(&r.deal);
}

TEST(TempBuffers, RaisedAtLevel12WithoutSkipping) {
  ReaderDeal r(12);
  EXPECT_EQ(r.land([&] {
    for (int i = 0; i < 10; ++i) cm_alloc_tmpbuff(&r.deal);
  }),
            CMO_JUMP_RUNTIME)
      << "a run-time error of the parsed test deal";
}

TEST(TempBuffers, GivingBack) {
  ReaderDeal r(12);
  r.skip_non_fatal();
  char *a = cm_alloc_tmpbuff(&r.deal);
  char *copy = a;
  cm_free_tmpbuff(&r.deal, &a);
  EXPECT_EQ(a, nullptr);
  cm_free_tmpbuff(&r.deal, &a); // NULL: nothing
  EXPECT_EQ(r.msg(), "");
  cm_free_tmpbuff(&r.deal, &copy);
  EXPECT_THAT(r.msg(), HasSubstr("CMOUTIL2: assert(0) hit")) << "a second copy of the pointer";
}

TEST(TempBuffers, ReleaseAllReusesTheNewestFirst) {
  ReaderDeal r;
  char *a = cm_alloc_tmpbuff(&r.deal);
  char *b = cm_alloc_tmpbuff(&r.deal);
  EXPECT_NE(a, b);
  cm_free_active_tmpbuffs(&r.deal);
  EXPECT_EQ(cm_alloc_tmpbuff(&r.deal), b);
  EXPECT_EQ(cm_alloc_tmpbuff(&r.deal), a);
  EXPECT_EQ(cm_reader_env(&r.deal).xenv_n_tmpbuff_allocated, 2);
  cm_free_active_tmpbuffs(&r.deal);
}

// A public call made from inside a caller's callback used to give back the buffers of the call
// still running around it; only the outermost call releases them now.
TEST(TempBuffers, NestedCallKeepsTheOuterCallsBuffers) {
  ReaderDeal r;
  char *outer = cm_alloc_tmpbuff(&r.deal);
  cmoerrp e = r.err();
  ++e->callback_depth; // a user callback of the outer call is running
  char *inner = cm_alloc_tmpbuff(&r.deal);
  cm_free_active_tmpbuffs(&r.deal); // the end of the nested call
  EXPECT_NE(cm_alloc_tmpbuff(&r.deal), outer) << "the outer buffer is still taken";
  --e->callback_depth;
  cm_free_active_tmpbuffs(&r.deal); // the end of the outer call
  EXPECT_NE(inner, nullptr);
  EXPECT_EQ(cm_reader_env(&r.deal).xenv_tmpbuff_inuse, nullptr);
}

TEST(TempBuffers, CrossDealCacheHasNoCountCheck) {
  ReaderDeal r(12);
  r.env.uses_cross_deals_cache = 1;
  for (int i = 0; i < 12; ++i) cm_alloc_tmpbuff(&r.deal);
  EXPECT_EQ(r.msg(), "");
  cm_free_active_tmpbuffs(&r.deal);
}

} // namespace
