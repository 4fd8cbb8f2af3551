// Test support for shared state under threads: runs a body on several worker threads at once,
// each with an environment slot of the deal's thread control block of its own, the way the
// engine's workers reach the deal (through the slot key: their own error record and environment
// copy). The slots are taken and set up on the caller's thread beforehand, so that the workers
// themselves touch nothing of the deal but what the body does. The workers start the body
// together, so that their shared-table work overlaps.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "deal/errors/error_frame.h"
#include "deal/record/deal.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"

// Runs body(i) on worker i of n (n at most the deal's cash-flow thread count) with the control
// block in cash-flow mode, each inside an error frame of its slot's error record; fails the test
// for a worker whose body raised an error, with that worker's message.
template <class Body> void run_on_workers(cmop deal, int n, Body body) {
  cmoth_ctrlp ctrl = deal->thctrl;
  ASSERT_NE(ctrl, nullptr);
  // Set only when it differs: threads the caller started may be reading it.
  const uint8_t mode = ctrl->mode;
  if (mode != CMOTH_MODE_CASHFLOW) ctrl->mode = CMOTH_MODE_CASHFLOW;
  std::vector<cmoth_envp> slots;
  for (int i = 0; i < n; ++i) slots.push_back(cmo_thread_get_envp(deal, ctrl, 0));
  std::atomic<int> ready{0};
  std::vector<std::thread> workers;
  for (int i = 0; i < n; ++i)
    workers.emplace_back([&, i] {
      ASSERT_NE(slots[i], nullptr) << "worker " << i << " has no slot";
      cmoth_key_set(ctrl->deal_key, deal);
      cmoth_key_set(ctrl->slot_key, slots[i]);
      ++ready;
      while (ready.load() < n) std::this_thread::yield();
      const int jumped = cm_run_in_frame(slots[i]->errp, [&] { body(i); });
      EXPECT_EQ(jumped, 0) << "worker " << i << ": " << slots[i]->errp->msgbuf;
      cmoth_key_set(ctrl->slot_key, nullptr);
      cmoth_key_set(ctrl->deal_key, nullptr);
    });
  for (std::thread &w : workers) w.join();
  for (cmoth_envp slot : slots)
    if (slot) cm_thread_give_back_envp(deal, ctrl, slot);
  if (mode != CMOTH_MODE_CASHFLOW) ctrl->mode = mode;
}
