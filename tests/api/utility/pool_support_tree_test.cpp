// Pool support on a parsed re-REMIC tree (api/utility/reremic_tree.h): the re-securitised pools
// of the top deal that draw cash from a pool anywhere in the tree, whose child deals carry the
// top deal's handle; the result list kept in the environment the query runs in (a worker's own
// copy in a threaded cash-flow run); and the serialised query of the workers, which gives its
// mutex back when the query fails.
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_queries.h"
#include "api/utility/pool_support.h"
#include "api/utility/reremic_tree.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_control.h"

namespace {

std::vector<pool *> listed(pool **list) {
  std::vector<pool *> out;
  for (; list && *list; ++list) out.push_back(*list);
  return out;
}

TEST(PoolSupportTree, TheChainsOfTheParsedTreeDecide) {
  ReremicTree t;
  ASSERT_NE(t.h, nullptr) << t.error();
  pool *top_a = t.pool_of("TOPDEAL", 0), *top_b = t.pool_of("TOPDEAL", 1);
  ASSERT_NE(top_b, nullptr);
  ASSERT_EQ(t.pool_of("BOTDEAL", 0)->pi_ocmop, t.h) << "the children carry the top handle";
  struct Case {
    const char *deal;
    int pool_no;
    int32_t flag;
    std::vector<pool *> want;
    const char *why;
  } cases[] = {
      {"BOTDEAL", 0, 0, {top_a, top_b}, "F1 backs BOT's A, which MID's A and B both take"},
      {"BOTDEAL", 1, 0, {}, "F2 backs only BOT's B, which MID does not hold"},
      {"BOTDEAL", 1, 1, {top_a, top_b}, "the all-pools flag follows every chain down to BOT"},
      {"MIDDEAL", 1, 0, {top_b}, "G2 lies in group 2: only MID's B (group 0) takes it"},
      {"MIDDEAL", 1, 1, {top_a, top_b}, "the flag: every tranche of MID"},
      {"TOPDEAL", 1, 0, {top_b}, "a pool of the top deal is itself"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(listed(ocmo_parent_pips_supported_by_child_pip(t.h, t.pool_of(c.deal, c.pool_no),
                                                              c.flag)),
              c.want)
        << c.why;
  EXPECT_EQ(cm_pip_deal(t.pool_of("BOTDEAL", 0)), t.deal("BOTDEAL"));
  EXPECT_EQ(cm_pip_deal(t.pool_of("MIDDEAL", 0)), t.deal("MIDDEAL"));
}

// The deal's own list answers the main thread; a worker with a bound slot in a threaded
// cash-flow run has its own in the slot's environment copy, and leaves the deal's alone.
TEST(PoolSupportTree, TheListBelongsToTheEnvironmentOfTheCall) {
  ReremicTree t(2);
  ASSERT_NE(t.h, nullptr) << t.error();
  cmop top = t.top();
  cmoth_ctrlp ctrl = top->thctrl;
  ASSERT_NE(ctrl, nullptr);
  pool *f1 = t.pool_of("BOTDEAL", 0), *g2 = t.pool_of("MIDDEAL", 1);
  pool **own = ocmo_parent_pips_supported_by_child_pip(t.h, g2, 0);
  EXPECT_EQ(own, top->envp->pool_support_list.data());
  ctrl->mode = CMOTH_MODE_CASHFLOW;
  pool **worker_list = nullptr;
  cmoenv *worker_env = nullptr;
  std::vector<pool *> worker_found;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(top, ctrl, 0);
    ASSERT_NE(slot, nullptr);
    cm_thread_connect_cmoth_envp(top, slot, 0);
    worker_env = slot->envp;
    worker_list = ocmo_parent_pips_supported_by_child_pip(t.h, f1, 0);
    worker_found = listed(worker_list);
    cm_thread_disconnect_cmoth_envp(top, slot);
    cm_thread_give_back_envp(top, ctrl, slot);
  });
  worker.join();
  ctrl->mode = CMOTH_MODE_OFF;
  ASSERT_NE(worker_env, nullptr);
  EXPECT_NE(worker_env, top->envp);
  EXPECT_EQ(worker_list, worker_env->pool_support_list.data());
  EXPECT_EQ(worker_found, (std::vector<pool *>{t.pool_of("TOPDEAL", 0), t.pool_of("TOPDEAL", 1)}));
  EXPECT_EQ(listed(own), std::vector<pool *>{t.pool_of("TOPDEAL", 1)})
      << "the worker's query leaves the deal's list as it was";
}

TEST(PoolSupportTree, TheSerialisedQueryGivesItsMutexBack) {
  ReremicTree t(2);
  ASSERT_NE(t.h, nullptr) << t.error();
  cmop top = t.top();
  std::mutex *m = top->thctrl->parent_pool_mutex;
  ASSERT_NE(m, nullptr);
  pool *f1 = t.pool_of("BOTDEAL", 0);
  EXPECT_EQ(listed(cm_thread_parent_pips_supported_by_child_pip(top, f1, 0)),
            (std::vector<pool *>{t.pool_of("TOPDEAL", 0), t.pool_of("TOPDEAL", 1)}));
  ASSERT_TRUE(m->try_lock()) << "given back after the query";
  m->unlock();
  // MID's pool for BOT's tranche now names no tranche of BOT: the walk raises, and the raise
  // reaches the entry point with the mutex free.
  pool *resec = t.pool_of("MIDDEAL", 0);
  std::snprintf(resec->pi_pooltype, sizeof resec->pi_pooltype, "%s", "NOSUCH");
  EXPECT_NE(ocmo_entry(t.h, "TEST",
                       [&] { cm_thread_parent_pips_supported_by_child_pip(top, f1, 0); }),
            0);
  EXPECT_EQ(handle_last_error(t.h).rfind("Bad tranche# ", 0), 0u) << handle_last_error(t.h);
  ASSERT_TRUE(m->try_lock()) << "given back by the raise";
  m->unlock();
  std::snprintf(resec->pi_pooltype, sizeof resec->pi_pooltype, "%s", "A");
}

TEST(PoolSupportTree, TheSerialisedQueryWithoutAMutexFails) {
  ReremicTree t;
  ASSERT_NE(t.h, nullptr) << t.error();
  ASSERT_EQ(t.top()->thctrl, nullptr);
  EXPECT_NE(ocmo_entry(t.h, "TEST",
                       [&] {
                         cm_thread_parent_pips_supported_by_child_pip(
                             t.top(), t.pool_of("BOTDEAL", 0), 0);
                       }),
            0);
  EXPECT_NE(handle_last_error(t.h).find("THREAD_MUTEX_LOCK failed"), std::string::npos)
      << handle_last_error(t.h);
}

} // namespace
