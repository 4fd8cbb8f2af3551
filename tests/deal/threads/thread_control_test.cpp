// The thread control block: thread counts, slots, accessors, first-error recording and the
// threaded-parse entry and exit.
#include "deal/threads/thread_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "deal/errors/errdie.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/memory_pools.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/threaded_deal.h"
#include "support/taking_trap.h"

namespace {

// Each row is passed to ThreadedDeal in order and compared with what the control block keeps. Take
// the second row: the forced 10003 becomes 3 parse threads, the two zero entries take the 2 from
// entry 0, and the slot count is the larger of the two, 3. In the third row entry 0 is zero, so
// the parse count stays 0.
TEST(CmThreadInitCmothCtrlp, StoredCounts) {
  struct Case {
    int32_t given[4];
    // The order is slots, parse threads, cash-flow threads, pool workers. The first number is
    // therefore the resulting slot count, which can differ from given[0].
    int32_t stored[4];
    uint8_t not_forced;
    const char *reason;
  } cases[] = {
      {{4, 0, 0, 0}, {4, 4, 4, 4}, 1, "entry 0 stands for the others"},
      {{2, 10003, 0, 0}, {3, 3, 2, 2}, 0, "10000 + n forces n; slots are the largest count"},
      {{0, 0, 2, 8}, {2, 0, 2, 2}, 1, "pool workers never exceed the cash-flow count"},
      {{5000, 0, 0, 0}, {1000, 1000, 1000, 1000}, 1, "capped at 1000"},
      {{15000, 0, 0, 0}, {1000, 1000, 1000, 1000}, 0, "5000 forced, then capped"},
  };
  for (const Case &c : cases) {
    ThreadedDeal t{c.given[0], c.given[1], c.given[2], c.given[3]};
    ASSERT_NE(t.ctrl, nullptr) << c.reason;
    EXPECT_EQ(t.ctrl->n_slots, c.stored[0]) << c.reason;
    EXPECT_EQ(t.ctrl->n_parse_threads, c.stored[1]) << c.reason;
    EXPECT_EQ(t.ctrl->n_cf_threads, c.stored[2]) << c.reason;
    EXPECT_EQ(t.ctrl->n_pool_workers, c.stored[3]) << c.reason;
    EXPECT_EQ(t.ctrl->not_forced, c.not_forced) << c.reason;
  }
}

TEST(CmThreadInitCmothCtrlp, BuildsLocksMutexesAndHooks) {
  ThreadedDeal t{2, 0, 0, 0};
  ASSERT_NE(t.ctrl, nullptr);
  // The context holds the address of the hooks inside the control block, not a copy, so the two
  // have to stay alive together.
  EXPECT_EQ(t.d.deal->ctx.hooks, &t.ctrl->hooks);
  EXPECT_EQ(t.ctrl->hooks.fcn, &cmo_orvexsys_thalloc);
  EXPECT_EQ(t.ctrl->hooks.arg, t.d.deal);
  for (std::mutex *m : t.ctrl->resource_mutexes) EXPECT_NE(m, nullptr);
  EXPECT_NE(t.ctrl->slot_mutex, nullptr);
  EXPECT_EQ(t.ctrl->slot_freed.ready, 1);
  for (int32_t i = 0; i < t.ctrl->n_slots; ++i) {
    ASSERT_NE(t.ctrl->slots[i], nullptr);
    // The slot records exist from the start, but their environment is made only when
    // cmo_thread_get_envp first hands the slot out.
    EXPECT_EQ(t.ctrl->slots[i]->envp, nullptr) << "slot contents wait for the first take";
  }
  EXPECT_EQ(t.d.deal->th.created, 1) << "the top deal's own thread objects";
  EXPECT_NE(t.d.deal->th.reparse_mutex, nullptr);
  EXPECT_EQ(t.ctrl->mode, CMOTH_MODE_OFF);
}

// A slot bound on a worker gives that worker the slot's objects; other threads keep the deal's.
TEST(ThreadAccessors, SlotObjectsOnlyOnTheBindingThread) {
  ThreadedDeal t{2, 0, 0, 0};
  cmop deal = t.d.deal;
  // The mode has to be set before a slot is asked for, because with the mode off none is handed
  // out.
  t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  EXPECT_EQ(cm_thread_get_cmoerrp(deal), deal->errp);
  EXPECT_EQ(cm_thread_get_cmoenvp(deal), deal->envp);
  cmoerrp seen_err = nullptr;
  cmoenv *seen_env = nullptr;
  mb *seen_pool = nullptr;
  cmop seen_top = nullptr;
  cmoth_envp taken = nullptr;
  std::thread worker([&] {
    // The order matters: a slot is taken, then bound, and only then do the accessors answer with
    // its objects. On the way out it is unbound before it is given back, so no other thread can
    // take it while this one still uses it.
    taken = cmo_thread_get_envp(deal, t.ctrl, 0);
    ASSERT_NE(taken, nullptr);
    cm_thread_connect_cmoth_envp(deal, taken, 1);
    seen_err = cm_thread_get_cmoerrp(deal);
    seen_env = cm_thread_get_cmoenvp(deal);
    seen_pool = cm_thread_get_pool_mbp(deal);
    seen_top = cm_thread_get_thread_top_cmop(deal);
    cm_thread_disconnect_cmoth_envp(deal, nullptr);
    cm_thread_give_back_envp(deal, t.ctrl, taken);
  });
  worker.join();
  ASSERT_NE(taken, nullptr);
  // The worker only stores pointers and the comparison waits for the join, which makes its writes
  // visible here. The slot keeps its objects after it is given back, so they can still be
  // compared.
  EXPECT_EQ(seen_err, taken->errp);
  EXPECT_NE(seen_err, deal->errp);
  EXPECT_EQ(seen_env, taken->envp);
  EXPECT_EQ(taken->envp->reduced, 1);
  EXPECT_EQ(seen_pool, taken->pool_mbp);
  EXPECT_EQ(seen_top, deal);
  EXPECT_EQ(cm_thread_get_cmoerrp(deal), deal->errp) << "the main thread has no slot bound";
  t.ctrl->mode = CMOTH_MODE_OFF;
}

// The shifted and student-loan-status blocks are made on first use: the top deal's on a thread
// without a slot, the slot's on a worker; all are released with the deal (leak-checked).
TEST(ThreadAccessors, BlocksMadeOnFirstUse) {
  ThreadedDeal t{2, 0, 0, 0};
  cmop deal = t.d.deal;
  // Set before the first request, since the shifted block is made during that call and is expected
  // to carry this length.
  deal->vect_len = 40;
  mb *shifted = cm_thread_get_shifted_pool_mbp(deal);
  ASSERT_NE(shifted, nullptr);
  EXPECT_EQ(shifted, deal->shifted_pool_mbp);
  EXPECT_EQ(shifted->vect_len, 40);
  EXPECT_EQ(cm_thread_get_shifted_pool_mbp(deal), shifted) << "made once";
  // The blocks sit in a vector indexed by the second argument. Asking for entry 3 makes the vector
  // and that one block, and entry 0 stays null.
  mb *stl = cm_thread_get_stltsf_pool_mbp(deal, 3);
  ASSERT_NE(deal->stltsf_pool_mbps, nullptr);
  EXPECT_EQ(deal->stltsf_pool_mbps[3], stl);
  EXPECT_EQ(deal->stltsf_pool_mbps[0], nullptr);
  t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  mb *slot_shifted = nullptr;
  mb *slot_stl = nullptr;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, t.ctrl, 0);
    cm_thread_connect_cmoth_envp(deal, slot, 1);
    slot_shifted = cm_thread_get_shifted_pool_mbp(deal);
    slot_stl = cm_thread_get_stltsf_pool_mbp(deal, 1);
    EXPECT_EQ(slot->shifted_pool_mbp, slot_shifted);
    EXPECT_EQ(slot->stltsf_pool_mbps[1], slot_stl);
    // With a null slot the call works on the slot bound to this thread. The pointer in slot_stl is
    // stale from here on, so the block is requested again below, which also leaves one in the slot
    // for the deal's release to deal with.
    cm_thread_free_v_stltsf_pool_mbps(deal, nullptr);
    EXPECT_EQ(slot->stltsf_pool_mbps, nullptr) << "the bound slot's blocks go";
    slot_stl = cm_thread_get_stltsf_pool_mbp(deal, 1);
    cm_thread_disconnect_cmoth_envp(deal, nullptr);
    cm_thread_give_back_envp(deal, t.ctrl, slot);
  });
  worker.join();
  EXPECT_NE(slot_shifted, shifted);
  EXPECT_NE(slot_stl, nullptr);
  // The main thread asked only for entry 3 and the worker only for entry 1, so a block here would
  // mean the worker had written into the deal's vector.
  EXPECT_EQ(deal->stltsf_pool_mbps[1], nullptr) << "the worker's blocks are its slot's";
  t.ctrl->mode = CMOTH_MODE_OFF;
}

TEST(CmoThreadGetEnvp, CandidatesByModeAndWaiting) {
  // Three slots, one parse thread and two cash-flow threads: slots 0 and 1 are candidates in
  // cash-flow mode, and slot 0 alone in parse mode.
  ThreadedDeal t{3, 1, 2, 0};
  cmoth_ctrlp ctrl = t.ctrl;
  cmop deal = t.d.deal;
  EXPECT_EQ(cmo_thread_get_envp(deal, ctrl, 0), nullptr) << "mode 0 hands out no slot";
  ctrl->mode = CMOTH_MODE_CASHFLOW;
  cmoth_envp a = cmo_thread_get_envp(deal, ctrl, 0);
  cmoth_envp b = cmo_thread_get_envp(deal, ctrl, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a, ctrl->slots[0]);
  EXPECT_EQ(b, ctrl->slots[1]);
  EXPECT_EQ(a->mode, CMOTH_MODE_CASHFLOW);
  // A last argument of 0 returns null at once when every candidate is taken; the waiter below
  // passes 1 and sleeps instead.
  EXPECT_EQ(cmo_thread_get_envp(deal, ctrl, 0), nullptr) << "slot 2 is no candidate in mode 2";

  // The flag is atomic because it is read while the waiter runs. The plain pointer beside it is
  // read only after the join.
  std::atomic<bool> got{false};
  cmoth_envp waited = nullptr;
  std::thread waiter([&] {
    waited = cmo_thread_get_envp(deal, ctrl, 1);
    got = true;
  });
  // A waiter that starts late cannot fail this check, since the flag is then still false; the
  // pause only gives a wrong early return time to show.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(got) << "the waiter sleeps while every candidate is taken";
  // Only b is freed while a stays taken, so the waiter can receive no other slot.
  cm_thread_give_back_envp(deal, ctrl, b);
  waiter.join();
  EXPECT_EQ(waited, b);
  // Set up in mode 2, taken again in mode 1: set up again, objects kept.
  cmoenv *env_before = a->envp;
  cm_thread_give_back_envp(deal, ctrl, a);
  cm_thread_give_back_envp(deal, ctrl, waited);
  ctrl->mode = CMOTH_MODE_PARSE;
  cmoth_envp again = cmo_thread_get_envp(deal, ctrl, 0);
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->mode, CMOTH_MODE_PARSE);
  EXPECT_EQ(again->envp, env_before);
  cm_thread_give_back_envp(deal, ctrl, again);
  ctrl->mode = CMOTH_MODE_OFF;
}

// The first error of a run is kept as a copy: the slot that raised it may raise again before the
// waiting thread reads it.
TEST(CmThreadSetCmothCtrlErrmsg, TheFirstErrorIsKeptAsACopy) {
  ThreadedDeal t{2, 0, 0, 0};
  cmop deal = t.d.deal;
  cmoth_ctrlp ctrl = t.ctrl;
  ctrl->mode = CMOTH_MODE_CASHFLOW;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, ctrl, 0);
    cm_thread_connect_cmoth_envp(deal, slot, 1);
    cmoerrp e = cm_thread_get_cmoerrp(deal);
    // Both messages go into the same buffer of the slot's error record, so a kept pointer would
    // later read "second failure".
    cm_msgbuf_set(e, "first failure");
    cm_thread_set_cmoth_ctrl_errmsg(deal, CMO_JUMP_RUNTIME);
    cm_msgbuf_set(e, "second failure");
    cm_thread_set_cmoth_ctrl_errmsg(deal, CMO_JUMP_PARSE);
    cm_thread_disconnect_cmoth_envp(deal, nullptr);
    cm_thread_give_back_envp(deal, ctrl, slot);
  });
  worker.join();
  EXPECT_EQ(ctrl->errmsg_kind, CMO_JUMP_RUNTIME);
  EXPECT_STREQ(ctrl->errmsg, "first failure");
  // Besides returning the kind, the call writes the kept text into the error record of the calling
  // thread, here the deal's own.
  EXPECT_EQ(cm_thread_get_cmoth_ctrl_errmsg(deal, 0), CMO_JUMP_RUNTIME);
  EXPECT_STREQ(deal->errp->msgbuf, "first failure") << "the waiting thread receives the copy";
  ctrl->mode = CMOTH_MODE_OFF;
}

TEST(CmThreadGetCmothCtrlErrmsg, WithoutControlBlock) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  EXPECT_EQ(cm_thread_get_cmoth_ctrl_errmsg(d.deal, 0), 2);
  // Neither call has a result to check: without a control block they must simply return.
  cm_thread_raise_errdie(d.deal);
  cm_thread_set_cmoth_ctrl_errmsg(d.deal, CMO_JUMP_RUNTIME);
}

// A missing mutex is a fatal error; when an error trap takes it nothing is locked or unlocked.
TEST(CmThreadMutex, MissingMutexTakenByATrap) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  TakingTrap trap(d.deal);
  ASSERT_EQ(d.run([&] { cm_thread_mutex_lock(d.deal, nullptr); }), 0);
  ASSERT_EQ(d.run([&] { cm_thread_mutex_unlock(d.deal, nullptr); }), 0);
  EXPECT_TRUE(trap.took("THREAD_MUTEX_LOCK failed"));
  EXPECT_TRUE(trap.took("THREAD_MUTEX_UNLOCK failed"));
}

TEST(CmoThreadOcmoDealInit, SingleParseThreadOnlyWhenForced) {
  struct Case {
    int32_t parse_count;
    int expected;
  } cases[] = {{1, 0}, {10001, 1}, {3, 1}};
  for (const Case &c : cases) {
    ThreadedDeal t{0, c.parse_count, 0, 0};
    cmop deal = t.d.deal;
    ASSERT_EQ(cmo_thread_ocmo_deal_init(deal, 0), c.expected) << c.parse_count;
    if (c.expected) {
      EXPECT_EQ(t.ctrl->mode, CMOTH_MODE_PARSE);
      EXPECT_EQ(deal->th.threaded_run, 1);
      EXPECT_EQ(cm_thread_get_cmoerrp(deal), deal->th.bound_slot->errp)
          << "the parsing thread reports into its slot";
      EXPECT_EQ(deal->th.deal_lock.count, 1u);
    }
    // The exit is called even when the entry returned 0, so it has to cope with a parse that never
    // became threaded and leave the same end state.
    cmo_thread_ocmo_deal_fini(deal, 0);
    EXPECT_EQ(t.ctrl->mode, CMOTH_MODE_OFF);
    EXPECT_EQ(deal->th.threaded_run, 0);
    EXPECT_EQ(deal->th.deal_lock.count, 0u);
    EXPECT_EQ(cm_thread_get_cmoerrp(deal), deal->errp);
  }
}

// A thread that holds a slot while it waits gives the slot back for the workers and takes one
// again afterwards.
TEST(CmThreadWaitDeleteAllThreads, GivesTheSlotBackWhileWaiting) {
  // The forced count of 1 gives a single slot, and the entry call binds it to this thread. The
  // worker's waiting request can succeed only once this thread lets go of it; otherwise both would
  // wait for ever.
  ThreadedDeal t{0, 10001, 0, 0};
  cmop deal = t.d.deal;
  ASSERT_EQ(cmo_thread_ocmo_deal_init(deal, 0), 1);
  std::atomic<bool> worker_had_slot{false};
  cm_thread_add_threadt(deal, std::thread([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, t.ctrl, 1);
    worker_had_slot = slot != nullptr;
    cm_thread_give_back_envp(deal, t.ctrl, slot);
  }));
  // The thread was handed over to the deal's list, so it is joined here and the list is emptied.
  // The lambda refers to locals of this test, which must outlive that join.
  cm_thread_wait_delete_all_threads(deal);
  EXPECT_TRUE(worker_had_slot) << "the only slot was given to the worker";
  EXPECT_EQ(t.ctrl->threads, nullptr);
  EXPECT_NE(deal->th.bound_slot, nullptr) << "and a slot is bound again";
  cmo_thread_ocmo_deal_fini(deal, 0);
}

} // namespace
