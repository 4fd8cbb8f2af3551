// The per-thread memory pools of a threaded parse: the size classes, the allocator hook serving
// a thread with a bound slot from its tables (stocked by the real refill thread), the fall-backs
// to the heap, and the travel of released blocks from one slot to another.
#include "deal/threads/memory_pools.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "deal/errors/error_frame.h"
#include "deal/threads/refill_thread.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/threaded_deal.h"
#include "support/taking_trap.h"

namespace {

TEST(CmThreadMemtype, SizeClasses) {
  struct Case {
    int32_t size;
    int32_t alloc_class; // class serving a request, -1 the heap
    int32_t free_class;  // class taking the block back
  } cases[] = {
      {16, 0, 0},      {17, 1, 1},     {32, 1, 1},     {33, 2, 2},       {300, 5, 5},
      {384, 11, 11},   {385, 5, 5},    {16384, 10, 10}, {16385, -1, 10}, {20000, -1, 10},
      {32767, -1, 10}, {32768, -1, 13}, {40000, -1, 13}, {65544, 12, 12}, {65543, -1, 13},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cm_thread_allocsize_to_memtype(nullptr, c.size), c.alloc_class) << c.size;
    EXPECT_EQ(cm_thread_freesize_to_memtype(nullptr, c.size), c.free_class) << c.size;
  }
  EXPECT_EQ(cm_thread_freesize_to_memtype(nullptr, 0), 13) << "size not given";
}

// A hook put in front of the deal's own, counting its calls and the blocks it served.
struct CountingHook {
  cmop deal;
  orvexsys_hooks hooks{&CountingHook::call, this};
  orvexsys_hooks *saved;
  std::atomic<int> calls{0};
  std::atomic<int> served{0};
  explicit CountingHook(cmop d) : deal(d), saved(d->ctx.hooks) { deal->ctx.hooks = &hooks; }
  ~CountingHook() { deal->ctx.hooks = saved; }
  static void *call(void *arg, void *old_block, int32_t old_size, int32_t new_size, int zero,
                    int reserved) {
    auto *self = static_cast<CountingHook *>(arg);
    ++self->calls;
    void *block = cmo_orvexsys_thalloc(self->deal, old_block, old_size, new_size, zero, reserved);
    if (block) ++self->served;
    return block;
  }
};

// A deal in a threaded parse run (two parse slots, the caller's bound), ended at the close.
struct ParseRun {
  ThreadedDeal t{0, 2, 2, 0};
  cmop deal = t.d.deal;
  bool started = false;
  ParseRun() { started = cmo_thread_ocmo_deal_init(deal, 0) == 1; }
  ~ParseRun() {
    if (started) cmo_thread_ocmo_deal_fini(deal, 0);
  }
  cmoth_mem_table *table(int32_t cls) const {
    return deal->th.bound_slot->mem.tables[cls].load();
  }
};

void *take(cmop deal, int32_t size) { return orvexsys_sizemalloc_raw(size, &deal->ctx, nullptr); }

TEST(CmoOrvexsysThalloc, ServesBoundThreadsFromTheirTables) {
  ParseRun run;
  ASSERT_TRUE(run.started);
  EXPECT_TRUE(run.t.ctrl->refill.running.load());
  CountingHook hook(run.deal);
  struct Case {
    int32_t size;
    bool pooled;
  } cases[] = {{16, true}, {100, true}, {384, true}, {16384, true}, {65544, true},
               {16385, false}, {65543, false}, {100000, false}};
  for (const Case &c : cases) {
    const int before = hook.served.load();
    void *block = take(run.deal, c.size);
    ASSERT_NE(block, nullptr) << c.size;
    std::memset(block, 0xAB, static_cast<size_t>(c.size)); // the block holds the size asked
    EXPECT_EQ(hook.served.load() - before, c.pooled ? 1 : 0) << c.size;
    orvexsys_free(block, c.size, &run.deal->ctx);
  }
  const int calls = hook.calls.load();
  void *zeroed = orvexsys_sizemalloc_exact(64, &run.deal->ctx, nullptr);
  ASSERT_NE(zeroed, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(static_cast<unsigned char *>(zeroed)[i], 0);
  orvexsys_free(zeroed, 64, &run.deal->ctx);
  EXPECT_EQ(hook.calls.load(), calls + 2) << "the hook sees the allocation and the release";
}

// Threads without a slot, and every thread once the run ended or in a cash-flow run, get heap
// blocks; a release there goes to the heap (the leak check sees a lost one).
TEST(CmoOrvexsysThalloc, HeapWithoutSlotAfterTheRunAndInCashFlowMode) {
  ParseRun run;
  ASSERT_TRUE(run.started);
  CountingHook hook(run.deal);
  std::thread unbound([&] {
    void *block = take(run.deal, 100);
    orvexsys_free(block, 100, &run.deal->ctx);
  });
  unbound.join();
  EXPECT_EQ(hook.served.load(), 0) << "no slot bound on that thread";
  cmo_thread_ocmo_deal_fini(run.deal, 0);
  run.started = false;
  EXPECT_FALSE(run.t.ctrl->refill.running.load());
  EXPECT_EQ(run.t.ctrl->refill.deal, nullptr);
  void *after = take(run.deal, 100);
  orvexsys_free(after, 100, &run.deal->ctx);
  EXPECT_EQ(hook.served.load(), 0) << "the refill thread stopped";
  run.t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  cmoth_envp slot = cmo_thread_get_envp(run.deal, run.t.ctrl, 0);
  ASSERT_NE(slot, nullptr);
  cm_thread_connect_cmoth_envp(run.deal, slot, 0);
  void *in_run = take(run.deal, 100);
  orvexsys_free(in_run, 100, &run.deal->ctx);
  EXPECT_EQ(hook.served.load(), 0) << "mode 2 serves nothing";
  cm_thread_disconnect_cmoth_envp(run.deal, nullptr);
  cm_thread_give_back_envp(run.deal, run.t.ctrl, slot);
  run.t.ctrl->mode = CMOTH_MODE_OFF;
}

TEST(CmoOrvexsysThalloc, ReallocationMovesIntoTheNewSizesClass) {
  ParseRun run;
  ASSERT_TRUE(run.started);
  CountingHook hook(run.deal);
  auto *old_block = static_cast<unsigned char *>(take(run.deal, 100));
  ASSERT_NE(old_block, nullptr);
  for (int i = 0; i < 100; ++i) old_block[i] = static_cast<unsigned char>(i + 1);
  auto *moved = static_cast<unsigned char *>(
      orvexsys_realloc(old_block, 100, 200, &run.deal->ctx, nullptr));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(hook.served.load(), 2);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(moved[i], i + 1) << "the first 100 bytes are copied";
  for (int i = 100; i < 256; ++i) ASSERT_EQ(moved[i], 0) << "class 4 block, zero-filled";
  cmoth_mem_table *t3 = run.table(3);
  ASSERT_GT(t3->nreleased, 0);
  EXPECT_EQ(t3->released[t3->nreleased - 1], old_block) << "the old block went back to class 3";
  orvexsys_free(moved, 0, &run.deal->ctx);
  cmoth_mem_table *t13 = run.table(13);
  ASSERT_GT(t13->nreleased, 0);
  EXPECT_EQ(t13->released[t13->nreleased - 1], moved) << "size not given: collected in class 13";
}

// More blocks than one array holds: the owner swaps to the refilled array, waiting for the refill
// thread where it must; every block is a distinct one of the tables.
TEST(CmoOrvexsysThalloc, RunsThroughSeveralArraysOfAClass) {
  ParseRun run;
  ASSERT_TRUE(run.started);
  CountingHook hook(run.deal);
  constexpr int kBlocks = 3 * 3200 + 1;
  std::vector<void *> blocks;
  for (int i = 0; i < kBlocks; ++i) blocks.push_back(take(run.deal, 16));
  EXPECT_EQ(hook.served.load(), kBlocks);
  EXPECT_EQ(std::set<void *>(blocks.begin(), blocks.end()).size(), blocks.size());
  for (void *b : blocks) orvexsys_free(b, 16, &run.deal->ctx);
}

// The 400 blocks of class 3 that one slot released (a full array) come back out of the tables of
// the other slot: they carry the marks written into them before the release.
TEST(CmoOrvexsysThalloc, ABlockReleasedInOneSlotIsHandedOutByAnother) {
  ParseRun run;
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.deal->th.bound_slot, run.t.ctrl->slots[0]);
  constexpr int kArray = 400;
  constexpr uint64_t kMark = 0x5EED000000000000ull;
  std::vector<void *> released;
  for (int i = 0; i <= kArray; ++i) released.push_back(take(run.deal, 128));
  // This slot's own refill array is full again before the release, so that the released array
  // cannot come straight back to it.
  cmoth_mem_table *own = run.table(3);
  {
    std::unique_lock<std::mutex> lock(*own->mutex);
    own->cond.cv->wait(lock, [&] {
      void **refill = own->refill.load();
      return std::atomic_ref<void *>(refill[0]).load() != nullptr;
    });
  }
  for (int i = 0; i <= kArray; ++i) {
    const uint64_t mark = kMark + static_cast<uint64_t>(i);
    std::memcpy(released[i], &mark, sizeof mark);
    orvexsys_free(released[i], 128, &run.deal->ctx);
  }
  int marked = 0;
  std::thread other([&] {
    cmoth_envp slot = cmo_thread_get_envp(run.deal, run.t.ctrl, 0);
    ASSERT_EQ(slot, run.t.ctrl->slots[1]);
    cm_thread_connect_cmoth_envp(run.deal, slot, 0);
    std::vector<void *> taken;
    for (int i = 0; i < 2 * kArray; ++i) taken.push_back(take(run.deal, 128));
    // Blocks of the heap may carry an old mark too (an allocator may hand freed memory back
    // untouched), so the marks are counted once each; no block may be handed out twice.
    std::set<uint64_t> marks;
    EXPECT_EQ(std::set<void *>(taken.begin(), taken.end()).size(), taken.size());
    for (void *b : taken) {
      uint64_t mark = 0;
      std::memcpy(&mark, b, sizeof mark);
      if (mark >= kMark && mark < kMark + kArray) marks.insert(mark);
      orvexsys_free(b, 128, &run.deal->ctx);
    }
    marked = static_cast<int>(marks.size());
    cm_thread_disconnect_cmoth_envp(run.deal, nullptr);
    cm_thread_give_back_envp(run.deal, run.t.ctrl, slot);
  });
  other.join();
  EXPECT_EQ(marked, kArray);
}

// The heap fails the refill thread for 16-byte blocks: the refill thread stops, raises the run's
// error flag and records "out of memory" as the first worker error; the owner that used up its
// arrays goes on with heap blocks, and the close of the run joins the thread and frees the
// tables (the leak check sees a lost block).
void *no_16_byte_blocks(size_t size) { return size == 16 ? nullptr : std::malloc(size); }

struct FailingHeap {
  FailingHeap() { cm_thread_set_refill_heap(&no_16_byte_blocks); }
  ~FailingHeap() { cm_thread_set_refill_heap(nullptr); }
};

TEST(CmThreadRefillEnvMemp, OutOfMemoryStopsTheRefillThread) {
  ParseRun run;
  ASSERT_TRUE(run.started);
  FailingHeap failing;
  CountingHook hook(run.deal);
  constexpr int kBlocks = 2 * 3200 + 1;
  std::vector<void *> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    void *b = take(run.deal, 16);
    ASSERT_NE(b, nullptr) << i;
    blocks.push_back(b);
  }
  for (int i = 0; i < 2000 && run.t.ctrl->refill.running.load(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_FALSE(run.t.ctrl->refill.running.load());
  EXPECT_TRUE(run.t.ctrl->error_raised.load());
  EXPECT_LT(hook.served.load(), kBlocks) << "the last blocks came from the heap";
  const int served = hook.served.load();
  void *after = take(run.deal, 100);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(hook.served.load(), served) << "a stopped refill thread: every request on the heap";
  orvexsys_free(after, 100, &run.deal->ctx);
  for (void *b : blocks) orvexsys_free(b, 16, &run.deal->ctx);
  cmo_thread_ocmo_deal_fini(run.deal, 0);
  run.started = false;
  EXPECT_EQ(run.t.ctrl->refill.deal, nullptr);
  // Recorded after the flags (a waiting owner is woken first); the joined thread has done it.
  EXPECT_STREQ(run.t.ctrl->errmsg, "out of memory");
  run.t.ctrl->error_raised = 0;
  run.t.ctrl->errmsg_kind = 0;
}

bool refuse_start(std::thread *, cmop) { return false; }

struct RefusedStarts {
  RefusedStarts() { cm_thread_set_refill_starter(&refuse_start); }
  ~RefusedStarts() { cm_thread_set_refill_starter(nullptr); }
};

TEST(CmThreadStartRefillThread, AFailedStartIsRaisedAndServesNothing) {
  constexpr const char *kMsg =
      "Unable to create thread for memory REFILL. Maybe not enough memory to run.";
  RefusedStarts refused;
  {
    ThreadedDeal t{0, 2, 0, 0};
    const int jumped =
        cm_run_in_frame(t.d.deal->errp, [&] { cmo_thread_ocmo_deal_init(t.d.deal, 0); });
    EXPECT_NE(jumped, 0);
    EXPECT_STREQ(t.d.deal->errp->msgbuf, kMsg);
    EXPECT_EQ(t.ctrl->mode, CMOTH_MODE_OFF) << "the run did not begin";
    EXPECT_EQ(t.ctrl->refill.deal, nullptr);
    EXPECT_EQ(t.d.deal->th.bound_slot, nullptr);
  }
  // When the error routine comes back, the run goes on with every request on the heap.
  ThreadedDeal t{0, 2, 0, 0};
  TakingTrap trap(t.d.deal);
  ASSERT_EQ(cmo_thread_ocmo_deal_init(t.d.deal, 0), 1);
  EXPECT_TRUE(trap.took(kMsg));
  EXPECT_FALSE(t.ctrl->refill.running.load());
  CountingHook hook(t.d.deal);
  void *block = take(t.d.deal, 100);
  orvexsys_free(block, 100, &t.d.deal->ctx);
  EXPECT_EQ(hook.served.load(), 0);
  cmo_thread_ocmo_deal_fini(t.d.deal, 0);
}

// A threaded parse that never reaches its end: the teardown of the deal stops the refill thread
// before the control block goes (leak and thread checks see the rest).
TEST(CmThreadStopRefillThread, TeardownStopsARefillThreadLeftRunning) {
  ThreadedDeal t{0, 2, 0, 0};
  ASSERT_EQ(cmo_thread_ocmo_deal_init(t.d.deal, 0), 1);
  void *block = take(t.d.deal, 48);
  ASSERT_NE(block, nullptr);
  cmoth_envp slot = t.d.deal->th.bound_slot;
  cm_thread_disconnect_cmoth_envp(t.d.deal, nullptr);
  cm_thread_give_back_envp(t.d.deal, t.ctrl, slot);
  cm_thread_release_thlock(&t.d.deal->th.deal_lock);
  t.ctrl->mode = CMOTH_MODE_OFF;
  orvexsys_free(block, 48, &t.d.deal->ctx);
}

} // namespace
