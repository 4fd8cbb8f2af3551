// The collateral run of a deal on pool workers: WORKDEAL (240 pools in four groups under group
// 0, varied coupons, balances and terms, some paid down, some holding half of their principal)
// opened with 1, 2, 4 and 8 forced pool workers gives its groups the same bits as the run on one
// thread, run after run; an error in one worker and a worker that cannot be started fail the run
// with their messages, and the next run is clean again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/handle/open_fixture.h"
#include "collateral/calculator/conversions.h"
#include "collateral/run/deal_run.h"
#include "collateral/run/pool_workers.h"
#include "collateral/run/run_setup.h"
#include "parser/derivation/collat_terms.h"
#include "collateral/run/failing_worker_alloc.h"
#include "collateral/run/group_bits.h"
#include "collateral/run/workdeal_open.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/record/index_registry.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"

namespace {

// Each pool at its own constant CPR, by its count in the run; called on the workers' threads.
void cpr_by_pool(void *, mb *block, int32_t, int32_t ith, pool *, int32_t) {
  block->hd.mb_prp_rate = 2.0 + (ith % 11);
}

// WORKDEAL opened with the given pool-worker count (0: no threads), run at constant CPRs.
struct Workers : OpenedWorkdeal {
  using OpenedWorkdeal::OpenedWorkdeal;
  std::string last_error; // the calling thread's message after the last run
  std::string error() const { return last_error; }

  // The run's settings reach the deal and then every copy, as the cash-flow run applies them.
  void set_up_run() {
    h->ocmo_cfassum.cfa_speed_type = CMBS_PRP_CPR; // the workers take the run's speed type
    cmo_poolscf *cursor = deal()->pw.copies;
    for (cmop d = deal(); d; d = cm_thread_next_poolscf_cmop(deal(), &cursor)) {
      d->run.run_prp_type = CMBS_PRP_CPR;
      cmo_setup_collat_cf(d, 1);
    }
  }

  // One collateral run; -1 when it failed. With threads the run is in cash-flow mode with a
  // slot bound to this thread, as a threaded cash-flow run has it; the run's error state is
  // cleared first, as the start of every cash-flow run clears it.
  int32_t run() {
    cmop d = deal();
    cmoth_ctrl *c = d->thctrl;
    cmoth_envp slot = nullptr;
    if (c) {
      c->error_raised = 0;
      c->errmsg_kind = 0;
      c->mode = CMOTH_MODE_CASHFLOW;
      slot = cmo_thread_get_envp(d, c, 1);
      cm_thread_connect_cmoth_envp(d, slot, 1);
    }
    int32_t last = -1;
    const int rc = ocmo_entry(h, "OCMO_TEST", [&] {
      set_up_run();
      last = cmo_collat_cf(d, &cpr_by_pool, 1);
    });
    last_error = cm_thread_get_cmoerrp(d)->msgbuf;
    if (c) {
      slot = d->th.bound_slot;
      cm_thread_disconnect_cmoth_envp(d, nullptr);
      if (slot) cm_thread_give_back_envp(d, c, slot);
      c->mode = CMOTH_MODE_OFF;
    }
    return rc == 0 ? last : -1;
  }
};

GroupBits one_thread_bits(const char *name = "WORKDEAL") {
  Workers w(0, name);
  EXPECT_NE(w.h, nullptr) << w.open_error();
  if (!w.h) return {};
  const int32_t last = w.run();
  EXPECT_GT(last, 0) << w.error();
  return bits_of(w.deal(), last);
}

TEST(PoolWorkers, GroupsHaveTheBitsOfTheRunOnOneThread) {
  const GroupBits expected = one_thread_bits();
  ASSERT_FALSE(expected.cells.empty());
  for (int32_t n : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << n << " workers");
    Workers w(n);
    ASSERT_NE(w.h, nullptr) << w.open_error();
    for (int round = 0; round < 2; ++round) {
      const int32_t last = w.run();
      ASSERT_GT(last, 0) << w.error();
      EXPECT_TRUE(bits_of(w.deal(), last) == expected) << "round " << round;
      // A copy whose worker would start after the queue ran dry stays idle: the workers
      // already running may take every pool first on a loaded machine.
      int32_t collected = 0;
      for (cmo_poolscf *r = w.deal()->pw.copies; r; r = r->next) {
        EXPECT_TRUE(r->state == CMO_POOLSCF_COLLECTED || r->state == CMO_POOLSCF_IDLE)
            << "state " << static_cast<int>(r->state);
        collected += r->state == CMO_POOLSCF_COLLECTED;
      }
      EXPECT_GT(collected, 0);
      EXPECT_EQ(w.deal()->thctrl->threads, nullptr) << "every worker joined";
    }
  }
}

// An error in the worker that runs the 100th pool: the run fails with its message, no worker
// takes a pool after it, and the next run gives the clean bits.
TEST(PoolWorkers, AnErrorInOneWorkerFailsTheRunAndTheNextRunIsClean) {
  const GroupBits expected = one_thread_bits();
  Workers w(4);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  pool *bad = w.deal()->run.pools;
  for (int i = 1; i < 100; ++i) bad = bad->pi_next;
  bad->pi_cmop_override = 1;
  EXPECT_EQ(w.run(), -1);
  const std::string msg = std::string("asset ") + bad->pi_pnum + "," + bad->pi_pooltype +
                          " is not parsed";
  EXPECT_NE(w.error().find(msg), std::string::npos) << w.error();
  EXPECT_EQ(w.deal()->thctrl->threads, nullptr);
  bad->pi_cmop_override = 0;
  const int32_t last = w.run();
  ASSERT_GT(last, 0) << w.error();
  EXPECT_TRUE(bits_of(w.deal(), last) == expected);
}

// The caller's per-period information callback as the pool workers call it for a progress
// report; it asks for a stop at the report `stop_at` (0: never).
constexpr int kReportAttempts = 50;

struct Progress {
  struct report {
    void *cursor;
    int32_t code, taken, top, pv, zeros;
  };
  static inline std::vector<report> reports;
  static inline size_t stop_at = 0;
  static int call(OCMO *h, void *cursor, int32_t code, int32_t taken, int32_t top, int32_t pv,
                  int32_t z1, int32_t z2, int32_t z3, int32_t z4) {
    reports.push_back({cursor, code, taken, top, pv, z1 | z2 | z3 | z4});
    if (reports.size() == stop_at) {
      char text[] = "caller stops the pool run";
      ERRINFO info{text, 2, 0, 0, nullptr};
      ocmo_raise_errdie(h, &info);
    }
    return 0;
  }
  static void install(OCMO *h, size_t stop) {
    reports.clear();
    stop_at = stop;
    h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&Progress::call);
  }
};

// Workers wake the driver every 32 pools: each report has code 1, names a pool still queued and
// the pools taken so far (never fewer than at the report before); the results keep their bits.
TEST(PoolWorkers, ProgressReportsWhilePoolsRemainQueued) {
  const GroupBits expected = one_thread_bits();
  Workers w(4);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  // A report needs the driver awake while pools are still queued; on a loaded machine the
  // workers may empty the queue first, so the run is repeated until one reported.
  for (int attempt = 0; attempt < kReportAttempts && Progress::reports.empty(); ++attempt) {
    Progress::install(w.h, 0);
    const int32_t last = w.run();
    ASSERT_GT(last, 0) << w.error();
    EXPECT_TRUE(bits_of(w.deal(), last) == expected);
  }
  ASSERT_FALSE(Progress::reports.empty());
  int32_t before = 0;
  for (const Progress::report &r : Progress::reports) {
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.cursor, nullptr);
    EXPECT_GE(r.taken, std::max(before, 32));
    EXPECT_LT(r.taken, 240);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.pv, 0);
    EXPECT_EQ(r.zeros, 0);
    before = r.taken;
  }
  w.h->ocmo_info_1period_fcn = nullptr;
}

// A stop asked in the first report: no worker takes another pool, every worker is joined, the
// run fails with the caller's message, and the next run gives the clean bits.
TEST(PoolWorkers, AStopAskedInAProgressReportEndsTheRunAfterTheWorkers) {
  const GroupBits expected = one_thread_bits();
  Workers w(4);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  // As above: a run that ended before the driver woke had no report to stop in.
  int32_t stopped = 0;
  for (int attempt = 0; attempt < kReportAttempts && stopped != -1; ++attempt) {
    Progress::install(w.h, 1);
    stopped = w.run();
    if (stopped != -1) {
      EXPECT_TRUE(bits_of(w.deal(), stopped) == expected);
    }
  }
  ASSERT_EQ(stopped, -1);
  EXPECT_NE(w.error().find("caller stops the pool run"), std::string::npos) << w.error();
  EXPECT_EQ(Progress::reports.size(), 1u);
  EXPECT_LT(w.deal()->pw.pools_taken, 240) << "no batch taken after the stop";
  EXPECT_EQ(w.deal()->thctrl->threads, nullptr);
  for (cmo_poolscf *r = w.deal()->pw.copies; r; r = r->next)
    EXPECT_EQ(r->state, CMO_POOLSCF_COLLECTED);
  w.h->ocmo_info_1period_fcn = nullptr;
  const int32_t last = w.run();
  ASSERT_GT(last, 0) << w.error();
  EXPECT_TRUE(bits_of(w.deal(), last) == expected);
}

// The deal's period capacity grown after the parse (as a run's caller sizes grow it): the copies
// grow to it before their workers run, and the groups keep the bits of the run on one thread
// with the same capacity.
TEST(PoolWorkers, CopiesGrowToTheDealsPeriodCapacity) {
  auto grow = [](cmop deal) {
    deal->vect_len += 24;
    cm_alloc_collat_vects(deal);
  };
  GroupBits expected;
  {
    Workers w(0);
    ASSERT_NE(w.h, nullptr) << w.open_error();
    grow(w.deal());
    const int32_t last = w.run();
    ASSERT_GT(last, 0) << w.error();
    expected = bits_of(w.deal(), last);
  }
  Workers w(4);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  grow(w.deal());
  const int32_t last = w.run();
  ASSERT_GT(last, 0) << w.error();
  for (const cmo_poolscf *r = w.deal()->pw.copies; r; r = r->next)
    EXPECT_EQ(r->copy->vect_len, w.deal()->vect_len);
  EXPECT_TRUE(bits_of(w.deal(), last) == expected);
}

// Three pools and eight copies: copies are handed out only while a pool is still queued (one to
// eight start, by how fast the first workers empty the queue); every copy that started is
// collected, whether it got a pool or not, and the others stay idle.
TEST(PoolWorkers, MoreCopiesThanPools) {
  const GroupBits expected = one_thread_bits("FEWPOOLS");
  ASSERT_FALSE(expected.cells.empty());
  Workers w(8, "FEWPOOLS");
  ASSERT_NE(w.h, nullptr) << w.open_error();
  for (int round = 0; round < 3; ++round) {
    const int32_t last = w.run();
    ASSERT_GT(last, 0) << w.error();
    EXPECT_TRUE(bits_of(w.deal(), last) == expected) << "round " << round;
    int32_t collected = 0;
    for (const cmo_poolscf *r = w.deal()->pw.copies; r; r = r->next) {
      EXPECT_TRUE(r->state == CMO_POOLSCF_COLLECTED || r->state == CMO_POOLSCF_IDLE) << r->state;
      collected += r->state == CMO_POOLSCF_COLLECTED;
    }
    EXPECT_GE(collected, 1);
    EXPECT_EQ(w.deal()->thctrl->threads, nullptr);
  }
}

// A new index name in the shared environment after the slots were set up: each worker's binding
// brings its environment copy up to date, and the allocation for it fails. No exception leaves
// a worker: the run fails with "out of memory", every worker is joined, and the next run is clean.
TEST(PoolWorkers, AnAllocationThatFailsWhileAWorkerBindsItsSlot) {
  const GroupBits expected = one_thread_bits();
  Workers w(4);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  ASSERT_GT(w.run(), 0) << w.error();
  ASSERT_GT(cm_add_index_to_env_TS(w.deal()->envp, w.deal(), "WORKER_NEW_INDEX", nullptr,
                                   nullptr),
            0);
  g_alloc_test_thread = std::this_thread::get_id();
  orvexsys_hooks &hooks = w.deal()->thctrl->hooks;
  hooks.fcn = &failing_on_workers;
  const int32_t failed = w.run();
  hooks.fcn = &cmo_orvexsys_thalloc;
  EXPECT_EQ(failed, -1);
  EXPECT_NE(w.error().find("out of memory"), std::string::npos) << w.error();
  EXPECT_EQ(w.deal()->thctrl->threads, nullptr);
  const int32_t last = w.run();
  ASSERT_GT(last, 0) << w.error();
  EXPECT_TRUE(bits_of(w.deal(), last) == expected);
}

int g_starts = 0;
// Every second worker cannot be started.
std::thread failing_second_start(void (*body)(cmo_poolscf *), cmo_poolscf *record) {
  if (++g_starts % 2 == 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(body, record);
}

TEST(PoolWorkers, AWorkerThatCannotBeStartedFailsTheRun) {
  const GroupBits expected = one_thread_bits();
  Workers w(4);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  g_starts = 0;
  cm_thread_set_pools_thread_starter(&failing_second_start);
  const int32_t failed = w.run();
  cm_thread_set_pools_thread_starter(nullptr);
  EXPECT_EQ(failed, -1);
  EXPECT_NE(w.error().find(CMO_MSG_POOLS_THREAD_CREATE), std::string::npos) << w.error();
  EXPECT_EQ(w.deal()->thctrl->threads, nullptr);
  const int32_t last = w.run();
  ASSERT_GT(last, 0) << w.error();
  EXPECT_TRUE(bits_of(w.deal(), last) == expected);
}

} // namespace

namespace {

// The queue hands out stretches of the pool list: ten pools without balance in a row ride along
// with a place of the batch and the eleventh costs one; a pool backed by a child deal is passed
// over and not counted, so the pools after it keep the ordinals of a run on one thread.
TEST(PoolWorkers, BatchesOfTheQueue) {
  Workers w(2);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  cmop deal = w.deal();
  cmop copy = deal->pw.copies->copy;
  std::vector<pool *> p;
  for (pool *q = deal->run.pools; q; q = q->pi_next) p.push_back(q);
  std::vector<double> balances;
  for (pool *q : p) balances.push_back(q->pi_curbal);
  struct Taken {
    pool *first, *last;
    int32_t ordinal;
  };
  auto take = [&] {
    Taken t{};
    EXPECT_EQ(cm_thread_poolscf_next_pip_torun(copy, &t.first, &t.last, &t.ordinal, 1, 0), 1);
    return t;
  };

  for (pool *q : p) q->pi_curbal = 1.0;
  for (int i = 0; i < 11; ++i) p[i]->pi_curbal = 0.0;
  p[12]->pi_curbal = 0.0;
  deal->pw.queue_cursor = p[0];
  deal->pw.pools_taken = 0;
  Taken t = take();
  EXPECT_EQ(t.first, p[0]);
  EXPECT_EQ(t.last, p[10]) << "ten light pools ride along, the eleventh costs the place";
  EXPECT_EQ(t.ordinal, 0);
  t = take();
  EXPECT_EQ(t.first, p[11]);
  EXPECT_EQ(t.last, p[11]);
  EXPECT_EQ(t.ordinal, 11);
  t = take();
  EXPECT_EQ(t.first, p[12]) << "a light pool rides along with the next place";
  EXPECT_EQ(t.last, p[13]);
  EXPECT_EQ(t.ordinal, 12);
  for (pool *q : p) q->pi_curbal = 1.0;
  cmo *const child = p[1]->pi_cmop;
  p[1]->pi_cmop = deal; // only tested for being set, never followed
  deal->pw.queue_cursor = p[1];
  deal->pw.pools_taken = 0;
  t = take();
  EXPECT_EQ(t.first, p[1]);
  EXPECT_EQ(t.last, p[2]);
  EXPECT_EQ(t.ordinal, 0) << "the child-backed pool is not counted";
  t = take();
  EXPECT_EQ(t.first, p[3]);
  EXPECT_EQ(t.ordinal, 1);
  p[1]->pi_cmop = child;
  for (size_t i = 0; i < p.size(); ++i) p[i]->pi_curbal = balances[i];

  deal->pw.queue_cursor = nullptr;
  Taken none{};
  EXPECT_EQ(cm_thread_poolscf_next_pip_torun(copy, &none.first, &none.last, &none.ordinal, 1, 0), 0);
}

// A bond-data deal prices every bond in its one bond calculator record, which the statistics
// read after the run: its pools never go to the workers.
TEST(PoolWorkers, ABondDataDealKeepsItsPoolsOnTheCallersThread) {
  Workers w(2);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  cmop d = w.deal();
  cmoth_ctrl *c = d->thctrl;
  ASSERT_NE(c, nullptr);
  c->mode = CMOTH_MODE_CASHFLOW;
  cmoth_envp slot = cmo_thread_get_envp(d, c, 1);
  cm_thread_connect_cmoth_envp(d, slot, 1);
  EXPECT_TRUE(cm_thread_pool_workers_used(d, 1));
  const int8_t kind = d->master_kind;
  d->master_kind = CMO_MASTER_KIND_BOND;
  EXPECT_FALSE(cm_thread_pool_workers_used(d, 1));
  d->master_kind = kind;
  cm_thread_disconnect_cmoth_envp(d, nullptr);
  cm_thread_give_back_envp(d, c, slot);
  c->mode = CMOTH_MODE_OFF;
}

} // namespace
