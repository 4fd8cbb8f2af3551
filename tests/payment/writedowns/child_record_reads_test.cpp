// Reading a field of a child deal's stored tranche record while the child runs with worker
// threads: the read takes the child's thread lock and gives it back, also when the read fails.
#include <gtest/gtest.h>

#include <thread>

#include "deal/errors/error_frame.h"
#include "deal/threads/thread_control.h"
#include "payment/posting/posting_fixture.h"
#include "payment/posting/record_writes.h"
#include "payment/writedowns/unrealized_writedowns.h"

namespace {

// A child deal with a control block in the cash-flow mode; its tranche 1's record of period 3
// shows an unrealized writedown of 30.
struct ThreadedChild : PostingDeal {
  ThreadedChild() : PostingDeal(2) {
    want_all_built();
    build(2, kLastPer);
    deal.store.dskio_rec[DSKIOFLD_UNREALIZED_WRITEDOWNACCUM] = 30.0;
    wr_one_tranche_per(&deal, &tranches[1], 0.0, 0.0, 0.0, 0.0);
    const int32_t counts[4] = {0, 0, 2, 0};
    cm_thread_init_cmoth_ctrlp(&deal, counts);
    deal.thctrl->mode = CMOTH_MODE_CASHFLOW;
  }
  ~ThreadedChild() {
    deal.thctrl->mode = CMOTH_MODE_OFF;
    cm_free_cmop_with_thread(&deal);
    cm_thread_free_cmoth_ctrlp(&deal);
  }
  thlock &lock() { return deal.thctrl->locks[CMOTH_LOCK_GLOBAL]; }
  // Whether a thread of its own can take the lock at once (and gives it back).
  bool free_for_another_thread() {
    int taken = 0;
    std::thread other([&] {
      taken = cm_thread_get_thlock(&lock(), 0, orvexsys_thread_self());
      if (taken == 1) cm_thread_release_thlock(&lock());
    });
    other.join();
    return taken == 1;
  }
};

TEST(ChildRecordReads, AThreadedChildIsReadUnderItsLock) {
  ThreadedChild child;
  EXPECT_DOUBLE_EQ(
      cm_get_child_dskiofld_amt(&child.deal, 1, 3, DSKIOFLD_UNREALIZED_WRITEDOWNACCUM, 0), 30.0);
  EXPECT_EQ(child.lock().count, 0u);
  EXPECT_TRUE(child.free_for_another_thread());
}

TEST(ChildRecordReads, AFailedReadGivesTheLockBackBeforeTheErrorGoesOn) {
  ThreadedChild child;
  const int jumped = cm_run_in_frame(cm_thread_get_cmoerrp(&child.deal), [&] {
    cm_get_child_dskiofld_amt(&child.deal, 1, -1, DSKIOFLD_UNREALIZED_WRITEDOWNACCUM, 0);
  });
  EXPECT_NE(jumped, 0);
  EXPECT_NE(std::string(cm_thread_get_cmoerrp(&child.deal)->msgbuf).find("Illegal coup"),
            std::string::npos);
  EXPECT_EQ(child.lock().count, 0u);
  EXPECT_TRUE(child.free_for_another_thread());
}

} // namespace
