// The tranche-type table asked for by eight workers at once: loaded once into the shared
// environment, taken by every asking worker's copy; a missing file leaves the copies without it.
#include "parser/tranches/tranche_types.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/threads/threaded_deal.h"
#include "deal/threads/worker_threads.h"
#include "parser/tranches/tranche_decl_fixture.h"

namespace {

constexpr int kWorkers = 8;

struct WorkerLoads {
  std::vector<int32_t> results = std::vector<int32_t>(kWorkers, -1);
  std::vector<size_t> copy_sizes = std::vector<size_t>(kWorkers, 0);
};

WorkerLoads load_on_workers(cmop deal) {
  WorkerLoads seen;
  run_on_workers(deal, kWorkers, [&](int w) {
    seen.results[w] = cm_load_trtypes_idl(nullptr, deal);
    seen.copy_sizes[w] = cm_thread_get_cmoenvp(deal)->valid_tranche_types.size();
  });
  return seen;
}

TEST(CmThreadLoadTrtypesIdl, EightWorkersLoadTheTableOnce) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  deal->conv.idl_dir = kTrancheDataDir;
  const WorkerLoads first = load_on_workers(deal);
  EXPECT_EQ(deal->envp->trtypes_loaded, 1);
  EXPECT_EQ(deal->envp->valid_tranche_types.size(), 15u);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(first.results[w], 0) << w;
    EXPECT_EQ(first.copy_sizes[w], 15u) << w;
  }
  // Loaded once: with the directory gone, the shared table still serves every copy.
  deal->conv.idl_dir = kTrancheDataDir + "missing/";
  const WorkerLoads again = load_on_workers(deal);
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(again.results[w], 0) << w;
}

TEST(CmThreadLoadTrtypesIdl, AMissingFileIsReturnedAndTheCopiesStayUnloaded) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  deal->conv.idl_dir = kTrancheDataDir + "missing/";
  std::vector<std::string> messages(kWorkers);
  std::vector<int> copy_loaded(kWorkers, -1);
  run_on_workers(deal, kWorkers, [&](int w) {
    EXPECT_EQ(cm_load_trtypes_idl(nullptr, deal), 1);
    messages[w] = cm_thread_get_cmoerrp(deal)->msgbuf;
    copy_loaded[w] = cm_thread_get_cmoenvp(deal)->trtypes_loaded;
  });
  EXPECT_EQ(deal->envp->trtypes_loaded, 0);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_NE(messages[w].find("Missing or bad file: "), std::string::npos) << w;
    EXPECT_EQ(copy_loaded[w], 0) << w;
  }
}

} // namespace
