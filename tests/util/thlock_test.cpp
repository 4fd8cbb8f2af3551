// Tests of the owner-tracking recursive lock with real threads: re-entry by the owner, the busy
// answer to a caller that does not wait, waiting until the last release, hand-over to a started
// thread, and mutual exclusion under contention.
#include "util/thlock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// A lock initialised for the length of a test.
struct LockTest : ::testing::Test {
  thlock lock;
  void SetUp() override { ASSERT_EQ(orvexsys_init_thlock(&lock), 0); }
  void TearDown() override { orvexsys_delete_thlock(&lock); }

  // Takes the lock from a new thread with its own identity and returns the result.
  int take_from_other_thread(int wait) {
    int got = -2;
    std::thread([&] { got = orvexsys_get_thlock(&lock, wait, orvexsys_thread_self()); }).join();
    return got;
  }
};

TEST(ThlockLifecycle, InitSetsConditionReadyAndDeleteClearsIt) {
  thlock lock;
  EXPECT_EQ(orvexsys_get_thlock(&lock, 0, orvexsys_thread_self()), -1) << "not initialised";
  ASSERT_EQ(orvexsys_init_thlock(&lock), 0);
  EXPECT_EQ(lock.cond_ready, 1);
  EXPECT_EQ(lock.count, 0u);
  orvexsys_delete_thlock(&lock);
  EXPECT_EQ(lock.cond_ready, 0);
  EXPECT_FALSE(lock.guard);
  EXPECT_EQ(orvexsys_get_thlock(&lock, 1, orvexsys_thread_self()), -1) << "deleted";
}

TEST(ThlockIdentity, ThreadsGetDistinctNonZeroIdentities) {
  const orvexsys_thread_t mine = orvexsys_thread_self();
  orvexsys_thread_t other = 0;
  std::thread([&] { other = orvexsys_thread_self(); }).join();
  EXPECT_NE(mine, 0u);
  EXPECT_NE(other, 0u);
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, orvexsys_thread_self());
}

TEST_F(LockTest, OwnerReentersAndOnlyTheLastReleaseFreesTheLock) {
  const orvexsys_thread_t me = orvexsys_thread_self();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(orvexsys_get_thlock(&lock, 0, me), 1);
  EXPECT_EQ(lock.count, 3u);
  EXPECT_EQ(lock.owner, me);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(orvexsys_release_thlock(&lock), 0);
    EXPECT_EQ(take_from_other_thread(0), 0) << "still held after release " << i + 1;
  }
  ASSERT_EQ(orvexsys_release_thlock(&lock), 0);
  EXPECT_EQ(lock.count, 0u);
  EXPECT_EQ(lock.owner, me) << "the last owner stays recorded";
  EXPECT_EQ(take_from_other_thread(0), 1) << "free after the third release";
}

TEST_F(LockTest, ReleaseOfAFreeLockChangesNothing) {
  EXPECT_EQ(orvexsys_release_thlock(&lock), 0);
  EXPECT_EQ(lock.count, 0u);
  EXPECT_EQ(orvexsys_get_thlock(&lock, 0, orvexsys_thread_self()), 1);
  EXPECT_EQ(lock.count, 1u);
}

TEST_F(LockTest, IdentityZeroNeverReenters) {
  ASSERT_EQ(orvexsys_get_thlock(&lock, 0, 0), 1);
  EXPECT_EQ(orvexsys_get_thlock(&lock, 0, 0), 0);
  EXPECT_EQ(lock.count, 1u);
}

TEST_F(LockTest, WaiterBlocksUntilTheLastReleaseAndThenOwnsTheLock) {
  const orvexsys_thread_t me = orvexsys_thread_self();
  ASSERT_EQ(orvexsys_get_thlock(&lock, 1, me), 1);
  ASSERT_EQ(orvexsys_get_thlock(&lock, 1, me), 1);
  std::atomic<bool> released{false};
  std::atomic<bool> waiter_took{false};
  bool saw_release_first = false;
  orvexsys_thread_t waiter_id = 0;
  std::thread waiter([&] {
    waiter_id = orvexsys_thread_self();
    if (orvexsys_get_thlock(&lock, 1, waiter_id) == 1) {
      saw_release_first = released.load();
      waiter_took = true;
      orvexsys_release_thlock(&lock);
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(waiter_took.load()) << "the waiter got the lock while it was held";
  orvexsys_release_thlock(&lock);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(waiter_took.load()) << "one release of two must not free the lock";
  released = true;
  orvexsys_release_thlock(&lock);
  waiter.join();
  EXPECT_TRUE(waiter_took.load());
  EXPECT_TRUE(saw_release_first);
  EXPECT_EQ(lock.count, 0u);
  EXPECT_EQ(lock.owner, waiter_id);
}

TEST_F(LockTest, HandOverToAStartedThread) {
  const orvexsys_thread_t me = orvexsys_thread_self();
  ASSERT_EQ(orvexsys_get_thlock(&lock, 1, me), 1);
  ASSERT_EQ(orvexsys_pass_thlock(&lock), 0);
  EXPECT_EQ(lock.count, 1u) << "the lock stays taken during the hand-over";
  EXPECT_EQ(take_from_other_thread(0), 0) << "others still find it busy";

  std::atomic<int> stage{0};
  int worker_reentry = -2;
  std::thread worker([&] {
    ASSERT_EQ(orvexsys_adopt_thlock(&lock, orvexsys_thread_self()), 0);
    worker_reentry = orvexsys_get_thlock(&lock, 0, orvexsys_thread_self());
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
    orvexsys_release_thlock(&lock);
    orvexsys_release_thlock(&lock);
  });
  while (stage.load() != 1) std::this_thread::yield();
  EXPECT_EQ(worker_reentry, 1) << "the new owner re-enters";
  EXPECT_EQ(orvexsys_get_thlock(&lock, 0, me), 0) << "the old owner no longer re-enters";
  stage = 2;
  worker.join();
  EXPECT_EQ(lock.count, 0u);
  EXPECT_EQ(orvexsys_get_thlock(&lock, 0, me), 1) << "free after the new owner let go";
}

TEST_F(LockTest, OldOwnerTakesThePassedLockBackWhenNoThreadStarts) {
  const orvexsys_thread_t me = orvexsys_thread_self();
  ASSERT_EQ(orvexsys_get_thlock(&lock, 1, me), 1);
  ASSERT_EQ(orvexsys_pass_thlock(&lock), 0);
  EXPECT_EQ(orvexsys_get_thlock(&lock, 0, me), 0);
  ASSERT_EQ(orvexsys_adopt_thlock(&lock, me), 0);
  EXPECT_EQ(orvexsys_get_thlock(&lock, 0, me), 1);
  EXPECT_EQ(lock.count, 2u);
}

TEST_F(LockTest, AdoptingAFreeLockFails) {
  EXPECT_EQ(orvexsys_adopt_thlock(&lock, orvexsys_thread_self()), -1);
  EXPECT_EQ(lock.count, 0u);
}

// Several threads take the lock twice (re-entry) around a read-modify-write of a plain counter;
// no increment may be lost.
TEST_F(LockTest, ExcludesOtherThreadsUnderContention) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      const orvexsys_thread_t me = orvexsys_thread_self();
      for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(orvexsys_get_thlock(&lock, 1, me), 1);
        ASSERT_EQ(orvexsys_get_thlock(&lock, 1, me), 1);
        const long seen = counter;
        std::this_thread::yield();
        counter = seen + 1;
        orvexsys_release_thlock(&lock);
        orvexsys_release_thlock(&lock);
      }
    });
  }
  for (auto &t : threads) t.join();
  EXPECT_EQ(counter, static_cast<long>(kThreads) * kRounds);
  EXPECT_EQ(lock.count, 0u);
}

} // namespace
