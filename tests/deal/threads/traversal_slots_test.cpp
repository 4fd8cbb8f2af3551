// Traversal columns lent to environment copies: which positions are lent, the generation
// counters carried both ways, the wait for a free column, and the refusals.
#include "deal/threads/traversal_slots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "deal/errors/error_frame.h"
#include "deal/record/environment.h"
#include "deal/threads/threaded_deal.h"

namespace {

// A deal with a control block in cash-flow mode and environment copies made for the test.
struct TraversalDeal {
  ThreadedDeal t{0, 0, 12, 0};
  cmop deal = t.d.deal;
  std::vector<cmoenv *> copies;
  explicit TraversalDeal(int n_copies) {
    t.ctrl->mode = CMOTH_MODE_CASHFLOW;
    for (int i = 0; i < n_copies; ++i) copies.push_back(cmo_alloc_cmoenvp(deal, nullptr, 1));
  }
  ~TraversalDeal() {
    for (cmoenv *c : copies) cmo_free_cmoenvp(deal, c);
    t.ctrl->mode = CMOTH_MODE_OFF;
  }
  cmo_traverse_guard &shared() const { return deal->envp->traverse; }
};

// A new environment has ten columns, position k on the deal's mark k, so walks nest ten deep.
TEST(CmThreadTraverseRecursionSlots, ANewEnvironmentHasTenColumns) {
  TraversalDeal td(1);
  for (const cmo_traverse_guard *g : {&td.shared(), &td.copies[0]->traverse}) {
    ASSERT_EQ(g->nlevels, 10);
    for (int32_t k = 0; k < 10; ++k) {
      EXPECT_EQ(g->mark[k], k) << k;
      EXPECT_EQ(g->gen[k], 0) << k;
    }
  }
  cm_thread_get_traverse_recursion_slots(td.deal, td.copies[0], 10);
  EXPECT_EQ(td.copies[0]->traverse.mark[9], 9);
  EXPECT_EQ(td.t.ctrl->traverse_recursion_nslots_in_use, 10);
  cm_thread_release_traverse_recursion_slots(td.deal, td.copies[0]);
}

TEST(CmThreadTraverseRecursionSlots, TheSharedEnvironmentLendsNothingToItself) {
  TraversalDeal td(0);
  td.shared().gen[0] = 3;
  cm_thread_get_traverse_recursion_slots(td.deal, td.deal->envp, 2);
  EXPECT_EQ(td.shared().in_use[0], CMO_TRAVERSE_FREE);
  EXPECT_EQ(td.shared().nlevels, CMO_TRAVERSE_NLEVELS);
  EXPECT_EQ(td.t.ctrl->traverse_recursion_nslots_in_use, 0);
  cm_thread_release_traverse_recursion_slots(td.deal, td.deal->envp);
  EXPECT_EQ(td.shared().gen[0], 3);
  EXPECT_EQ(td.shared().nlevels, CMO_TRAVERSE_NLEVELS);
}

// Positions 1 and 4 are in a walk of the shared environment and 0 is lent already: a request
// for all the other columns gets them in ascending order with their generations.
TEST(CmThreadTraverseRecursionSlots, LendsFreePositionsInAscendingOrder) {
  TraversalDeal td(2);
  cmo_traverse_guard &shared = td.shared();
  for (int32_t k = 0; k < CMO_TRAVERSE_NLEVELS; ++k) shared.gen[k] = 100 + k;
  cm_thread_get_traverse_recursion_slots(td.deal, td.copies[0], 1);
  shared.in_use[1] = shared.in_use[4] = CMO_TRAVERSE_IN_WALK;
  std::vector<int32_t> expected;
  for (int32_t k = 2; k < CMO_TRAVERSE_NLEVELS; ++k)
    if (k != 4) expected.push_back(k);
  const auto n = static_cast<int32_t>(expected.size());
  cmo_traverse_guard &copy = td.copies[1]->traverse;
  cm_thread_get_traverse_recursion_slots(td.deal, td.copies[1], n);
  ASSERT_EQ(copy.nlevels, n);
  EXPECT_EQ(copy.depth, 0);
  for (int32_t j = 0; j < n; ++j) {
    EXPECT_EQ(copy.mark[j], expected[j]) << j;
    EXPECT_EQ(copy.gen[j], 100 + expected[j]) << j;
    EXPECT_EQ(copy.in_use[j], CMO_TRAVERSE_FREE) << j;
    EXPECT_EQ(shared.in_use[expected[j]], CMO_TRAVERSE_LENT) << j;
  }
  EXPECT_EQ(td.t.ctrl->traverse_recursion_nslots_in_use, n + 1);
  cm_thread_release_traverse_recursion_slots(td.deal, td.copies[1]);
  cm_thread_release_traverse_recursion_slots(td.deal, td.copies[0]);
  EXPECT_EQ(td.t.ctrl->traverse_recursion_nslots_in_use, 0);
  EXPECT_EQ(shared.in_use[1], CMO_TRAVERSE_IN_WALK) << "the shared walks keep their positions";
  EXPECT_EQ(shared.in_use[2], CMO_TRAVERSE_FREE);
  EXPECT_EQ(copy.nlevels, 0);
  shared.in_use[1] = shared.in_use[4] = CMO_TRAVERSE_FREE;
}

TEST(CmThreadTraverseRecursionSlots, GenerationsComeBackAdvanced) {
  TraversalDeal td(2);
  td.shared().gen[0] = 7;
  cmo_traverse_guard &first = td.copies[0]->traverse;
  cm_thread_get_traverse_recursion_slots(td.deal, td.copies[0], 1);
  ASSERT_EQ(first.mark[0], 0);
  EXPECT_EQ(first.gen[0], 7);
  ++first.gen[0]; // the copy's walk started a new generation
  cm_thread_release_traverse_recursion_slots(td.deal, td.copies[0]);
  EXPECT_EQ(td.shared().gen[0], 8);
  cm_thread_get_traverse_recursion_slots(td.deal, td.copies[1], 1);
  EXPECT_EQ(td.copies[1]->traverse.mark[0], 0);
  EXPECT_EQ(td.copies[1]->traverse.gen[0], 8);
  cm_thread_release_traverse_recursion_slots(td.deal, td.copies[1]);
}

// As many threads as there are columns hold one each; one more asks and gets a column only after
// one of them gave its column back (the release count it sees proves the order, without timing).
TEST(CmThreadTraverseRecursionSlots, OneWalkerMoreThanColumnsWaits) {
  constexpr int kHolders = CMO_TRAVERSE_NLEVELS;
  TraversalDeal td(kHolders + 1);
  std::atomic<int> holding{0};
  std::atomic<bool> go{false};
  std::atomic<int> releases{0};
  int releases_seen = -1;
  int32_t column_got = -1;
  std::vector<int32_t> columns(kHolders, -1);
  std::vector<std::thread> holders;
  for (int i = 0; i < kHolders; ++i)
    holders.emplace_back([&, i] {
      cm_thread_get_traverse_recursion_slots(td.deal, td.copies[i], 1);
      columns[i] = td.copies[i]->traverse.mark[0];
      ++holding;
      while (!go.load()) std::this_thread::yield();
      if (i == 3) {
        ++releases;
        cm_thread_release_traverse_recursion_slots(td.deal, td.copies[i]);
      }
    });
  while (holding.load() < kHolders) std::this_thread::yield();
  std::thread one_more([&] {
    cm_thread_get_traverse_recursion_slots(td.deal, td.copies[kHolders], 1);
    releases_seen = releases.load();
    column_got = td.copies[kHolders]->traverse.mark[0];
  });
  go = true;
  for (std::thread &h : holders) h.join();
  one_more.join();
  EXPECT_EQ(releases_seen, 1);
  EXPECT_EQ(column_got, columns[3]);
  for (int i = 0; i <= kHolders; ++i)
    if (i != 3) cm_thread_release_traverse_recursion_slots(td.deal, td.copies[i]);
  EXPECT_EQ(td.t.ctrl->traverse_recursion_nslots_in_use, 0);
  for (uint8_t marker : td.shared().in_use) EXPECT_EQ(marker, CMO_TRAVERSE_FREE);
}

// A request that can never be met is refused at once; a copy that borrowed nothing gives
// nothing back.
TEST(CmThreadTraverseRecursionSlots, Refusals) {
  TraversalDeal td(1);
  auto ask = [&](int32_t n) {
    cmoenv *copy = td.copies[0];
    return cm_run_in_frame(td.deal->errp,
                           [&] { cm_thread_get_traverse_recursion_slots(td.deal, copy, n); });
  };
  const int jumped = ask(CMO_TRAVERSE_NLEVELS + 1);
  EXPECT_NE(jumped, 0);
  EXPECT_STREQ(td.deal->errp->msgbuf,
               "CM_THREAD_GET_TRAVERSE_RECURSION_SLOTS: bad traverse_recursion_nslots_in_use");
  EXPECT_EQ(td.t.ctrl->traverse_recursion_nslots_in_use, 0);
  td.shared().in_use[0] = CMO_TRAVERSE_IN_WALK;
  cm_thread_release_traverse_recursion_slots(td.deal, td.copies[0]);
  EXPECT_EQ(td.shared().in_use[0], CMO_TRAVERSE_IN_WALK);
  EXPECT_EQ(td.t.ctrl->traverse_recursion_nslots_in_use, 0);
  // The counter promises a column that the markers do not show.
  for (uint8_t &marker : td.shared().in_use) marker = CMO_TRAVERSE_IN_WALK;
  const int bad = ask(1);
  EXPECT_NE(bad, 0);
  EXPECT_STREQ(td.deal->errp->msgbuf,
               "CM_THREAD_GET_TRAVERSE_RECURSION_SLOTS: bad traverse_recursion_nslots_in_use");
  for (uint8_t &marker : td.shared().in_use) marker = CMO_TRAVERSE_FREE;
}

} // namespace
