// Additions to the shared environment made on behalf of workers that read copies: made once in
// the shared environment, seen in every asking worker's copy, and the resource mutex free again
// after an error inside.
#include "deal/threads/shared_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "deal/record/index_registry.h"
#include "deal/threads/threaded_deal.h"
#include "deal/threads/worker_threads.h"
#include "util/hash_table.h"

namespace {

constexpr int kWorkers = 8;

int count_names(const cmoenv *env, const char *name) {
  int n = 0;
  for (int32_t k = 0; k <= env->env_nindexes; ++k)
    if (env->env_vindex_names[k] && std::strcmp(env->env_vindex_names[k], name) == 0) ++n;
  return n;
}

// What worker w's copy knows of the name: its number in the copy's list and in the copy's hash.
struct CopyView {
  int32_t listed = -2;
  int32_t hashed = -2;
};

CopyView view_of(cmop deal, const char *name) {
  cmoenv *copy = cm_thread_get_cmoenvp(deal);
  CopyView v;
  if (copy->env_vindex_names)
    for (int32_t k = 0; k <= copy->env_nindexes; ++k)
      if (copy->env_vindex_names[k] && std::strcmp(copy->env_vindex_names[k], name) == 0)
        v.listed = k;
  v.hashed = orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                  copy->hash_tables[CMO_ENV_INDEX_HASH_SLOT]);
  return v;
}

TEST(CmThreadAddIndexToEnv, EightWorkersAddANewNameOnce) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  const int32_t before = deal->envp->env_nindexes;
  std::vector<int32_t> numbers(kWorkers, -1);
  std::vector<CopyView> views(kWorkers);
  run_on_workers(deal, kWorkers, [&](int w) {
    numbers[w] = cm_add_index_to_env_TS(nullptr, deal, "NEW_INDEX", nullptr, nullptr);
    views[w] = view_of(deal, "NEW_INDEX");
  });
  EXPECT_EQ(deal->envp->env_nindexes, before + 1);
  EXPECT_EQ(count_names(deal->envp, "NEW_INDEX"), 1);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(numbers[w], before + 1) << w;
    EXPECT_EQ(views[w].listed, before + 1) << w;
    EXPECT_EQ(views[w].hashed, before + 1) << w;
  }
}

// All eight ask for one spare slot under the same new name: one definition, one number, and the
// name in every asking copy.
TEST(CmThreadIndexDefineWithMisc, EightWorkersDefineANameOnce) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  std::vector<int32_t> numbers(kWorkers, -1);
  std::vector<CopyView> views(kWorkers);
  run_on_workers(deal, kWorkers, [&](int w) {
    numbers[w] = cm_index_define_with_misc(nullptr, deal, 22, "CUSTOM_Z");
    views[w] = view_of(deal, "CUSTOM_Z");
  });
  EXPECT_EQ(count_names(deal->envp, "CUSTOM_Z"), 1);
  EXPECT_STREQ(deal->envp->env_vindex_names[22], "CUSTOM_Z");
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(numbers[w], 22) << w;
    EXPECT_EQ(views[w].listed, 22) << w;
    EXPECT_EQ(views[w].hashed, 22) << w;
  }
}

// An error raised by the guarded operation inside a worker: the error reaches the worker's frame,
// is the run's first worker error, and the mutex is free afterwards (the next wrapper call on the
// same resource goes through).
TEST(CmThreadGuarded, AnErrorInsideLeavesTheMutexFree) {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  int jumped = 0;
  int32_t after = -1;
  run_on_workers(deal, 1, [&](int) {
    cmoenv *copy = cm_thread_get_cmoenvp(deal);
    jumped = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
      cm_thread_guarded(deal, copy, CMOTH_MUTEX_INDEX_LIST, CMOTH_PART_INDEX_LIST, [&](cmoenv *) {
        cm_errdie(deal, 0, nullptr, "guarded operation failed", "", "");
        return 0;
      });
    });
    after = cm_add_index_to_env_TS(nullptr, deal, "AFTER_ERROR", nullptr, nullptr);
  });
  EXPECT_NE(jumped, 0);
  EXPECT_NE(std::string(t.ctrl->errmsg).find("guarded operation failed"), std::string::npos);
  EXPECT_GT(after, 0);
  std::mutex *m = t.ctrl->resource_mutexes[CMOTH_MUTEX_INDEX_LIST];
  ASSERT_TRUE(m->try_lock());
  m->unlock();
}

} // namespace
