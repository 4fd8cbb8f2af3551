// WORKDEAL, and WORKVARS (WORKDEAL with collateral define-variables of every accumulation kind),
// through the public cash-flow run, without threads and on 1, 2, 4 and 8 forced pool workers,
// twice each: every tranche period record, every collateral group vector and mark, every
// define-variable value and the handle's per-tranche results have the same bits, also when the speeds change from run to
// run; an error in one worker, a worker that cannot be started, an allocation that fails in a
// worker, an error the caller's speed callback raises on a worker and a failed bind of the
// caller's thread make ocmo_cashflows fail with their message and
// kind through ocmo_errinfo, leave no thread, slot or lock behind, and the next run gives the
// clean bits again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/groups/pool_post_record.h"
#include "collateral/run/failing_worker_alloc.h"
#include "collateral/run/group_bits.h"
#include "collateral/run/workdeal_open.h"
#include "collateral/run/pool_workers.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/record/index_registry.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

// WORKDEAL opened with the given pool-worker count (0: no threads).
struct Opened : OpenedWorkdeal {
  using OpenedWorkdeal::OpenedWorkdeal;

  // One cash-flow run at a constant CPR, or at the speeds a pool speed callback sets pool by
  // pool; true when it reached its end.
  bool run(double cpr = 6.0, ocmo_prepay_fcn_t per_pool = nullptr) {
    h->ocmo_run_stage = 0; // a failed run leaves the stage of the run before
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, per_pool, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
  // The error as the caller reads it: message (first line) and kind.
  std::pair<std::string, int32_t> error() const {
    ERRINFO *info = ocmo_errinfo(h);
    if (!info) return {"", 0};
    std::free(info->errfile);
    const std::string text = info->errmsg ? info->errmsg : "";
    return {text.substr(0, text.find('\n')), info->errkind};
  }
  // Whether the last run handed its pools to the workers (only they collect a copy). A copy
  // may stay idle when the workers already started empty the queue before it gets one.
  bool workers_ran() const {
    for (const cmo_poolscf *r = deal()->pw.copies; r; r = r->next)
      if (r->state == CMO_POOLSCF_COLLECTED) return true;
    return false;
  }
  // What a run leaves of its threads, whichever way it ended: empty when every worker was joined,
  // thread mode is 0, every slot is free and unbound and the deal lock is free.
  std::string threads_left() const {
    const cmop d = deal();
    const cmoth_ctrl *c = d->thctrl;
    std::string left;
    if (c->threads) left += " workers";
    if (c->mode != CMOTH_MODE_OFF) left += " mode";
    for (int32_t i = 0; i < c->n_slots; ++i)
      if (c->slots[i]->slot_lock.count != 0) left += " slot" + std::to_string(i);
    if (d->th.bound_slot || cm_thread_bound_slot(d)) left += " binding";
    if (d->th.deal_lock.count != 0) left += " deal-lock";
    return left;
  }
};

// The run's results: the groups, every tranche's period records, the collateral
// define-variables and the handle's tranche results.
GroupBits results(const Opened &o) {
  cmop deal = o.deal();
  GroupBits b = bits_of(deal, deal->clock.endper);
  const OCMO *h = o.h;
  for (int32_t t = 0; t <= h->ocmo_max_trancheno; ++t) {
    for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      add_vector(b, deal->store.dskio_rec, CMO_DSKIO_NFLDS);
    }
    for (const double *v : {h->ocmo_tr_cur_bal, h->ocmo_tr_factor, h->ocmo_tr_start_bal,
                            h->ocmo_tr_accrued})
      b.cells.emplace_back(v ? std::vector<double>{v[t]} : std::vector<double>());
    for (const int32_t *v : {h->ocmo_tr_vfirst_per, h->ocmo_tr_vlast_prin_per,
                             h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_cf_per,
                             h->ocmo_tr_vlast_prin_dealper, h->ocmo_tr_vlast_int_dealper})
      b.marks.push_back(v ? v[t] : -1);
  }
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT) add_vector(b, dv->vvals, deal->vect_len + 1);
  b.marks.push_back(h->ocmo_run_stage);
  return b;
}

GroupBits one_thread_results(double cpr = 6.0, ocmo_prepay_fcn_t per_pool = nullptr,
                             const char *name = "WORKDEAL") {
  Opened o(0, name);
  EXPECT_NE(o.h, nullptr);
  if (!o.h) return {};
  EXPECT_TRUE(o.run(cpr, per_pool)) << o.error().first;
  return results(o);
}

// The caller's pool speed callback: each pool at a CPR of its own, from the digits of its name.
void cpr_by_pool_name(OCMO *, void *pool_record, int32_t, int32_t, int32_t, double *speeds) {
  int32_t sum = 0;
  for (const char *c = static_cast<pool *>(pool_record)->pi_pnum; c && *c; ++c) sum += *c;
  speeds[1] = 2.0 + sum % 13;
}

TEST(WorkersCashflows, EveryResultHasTheBitsOfTheRunWithoutThreads) {
  for (const char *name : {"WORKDEAL", "WORKVARS"}) {
    SCOPED_TRACE(name);
    const GroupBits expected = one_thread_results(6.0, nullptr, name);
    ASSERT_FALSE(expected.cells.empty());
    for (int32_t n : {1, 2, 4, 8}) {
      SCOPED_TRACE(testing::Message() << n << " workers");
      Opened o(n, name);
      ASSERT_NE(o.h, nullptr) << o.open_error();
      for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(o.run()) << o.error().first;
        EXPECT_TRUE(o.workers_ran());
        EXPECT_TRUE(results(o) == expected) << "round " << round;
        EXPECT_EQ(o.threads_left(), "") << "round " << round;
      }
    }
  }
}

// Each run's threads read that run's assumptions: a second run at other speeds on the same
// handle gives the bits of a run without threads at those speeds, and so does a third back at
// the first speeds.
TEST(WorkersCashflows, EachRunTakesItsOwnSpeeds) {
  const GroupBits at6 = one_thread_results(6.0);
  const GroupBits at15 = one_thread_results(15.0);
  ASSERT_FALSE(at6 == at15);
  Opened o(4);
  ASSERT_NE(o.h, nullptr);
  for (const auto &[cpr, expected] : {std::pair{6.0, &at6}, {15.0, &at15}, {6.0, &at6}}) {
    SCOPED_TRACE(testing::Message() << cpr << " CPR");
    ASSERT_TRUE(o.run(cpr)) << o.error().first;
    EXPECT_TRUE(o.workers_ran());
    EXPECT_TRUE(results(o) == *expected);
  }
}

int g_starts = 0;
std::thread failing_second_start(void (*body)(cmo_poolscf *), cmo_poolscf *record) {
  if (++g_starts % 2 == 0)
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  return std::thread(body, record);
}

cmop g_deal = nullptr; // the deal of the failure cases

// The caller's speed callback refuses the 100th pool with an error of its own (g_refused: that
// pool's name, empty: none), on whichever worker runs it.
std::string g_refused;
char g_refusal[] = "the caller refuses this pool";
void refusing_speeds(OCMO *h, void *pool_record, int32_t, int32_t, int32_t, double *speeds) {
  speeds[1] = 6.0;
  if (g_refused != static_cast<pool *>(pool_record)->pi_pnum) return;
  ERRINFO info{g_refusal, 2, 0, 0, nullptr};
  ocmo_raise_errdie(h, &info);
}

// Each failure in a worker: the run fails with the worker's message, run-time kind 2, every
// worker joined; the next run gives the clean bits.
TEST(WorkersCashflows, AFailureInAWorkerFailsTheRunAndTheNextRunIsClean) {
  const GroupBits expected = one_thread_results();
  Opened o(4);
  ASSERT_NE(o.h, nullptr);
  ASSERT_TRUE(o.run()) << o.error().first;
  ASSERT_TRUE(o.workers_ran());
  pool *bad = o.deal()->run.pools;
  for (int i = 1; i < 100; ++i) bad = bad->pi_next;
  const std::string bad_msg = std::string("asset ") + bad->pi_pnum + "," + bad->pi_pooltype +
                              " is not parsed";
  const struct {
    const char *what;
    std::string message;
    void (*arm)(pool *);
    void (*disarm)(pool *);
    ocmo_prepay_fcn_t speeds; // the caller's speed callback of the failing run, or NULL
  } cases[] = {
      {"an error in one worker", bad_msg, [](pool *p) { p->pi_cmop_override = 1; },
       [](pool *p) { p->pi_cmop_override = 0; }, nullptr},
      {"a worker that cannot be started", CMO_MSG_POOLS_THREAD_CREATE,
       [](pool *) {
         g_starts = 0;
         cm_thread_set_pools_thread_starter(&failing_second_start);
       },
       [](pool *) { cm_thread_set_pools_thread_starter(nullptr); }, nullptr},
      // A new index name after the slots were set up: each worker's binding copies it, and the
      // allocation for it fails.
      {"an allocation that fails in a worker", "out of memory",
       [](pool *) {
         g_alloc_test_thread = std::this_thread::get_id();
         cm_add_index_to_env_TS(g_deal->envp, g_deal, "WORKER_NEW_INDEX", nullptr, nullptr);
         g_deal->thctrl->hooks.fcn = &failing_on_workers;
       },
       [](pool *) { g_deal->thctrl->hooks.fcn = &cmo_orvexsys_thalloc; }, nullptr},
      {"an error the caller's speed callback raises", g_refusal,
       [](pool *p) { g_refused = p->pi_pnum; }, [](pool *) { g_refused.clear(); },
       &refusing_speeds},
  };
  g_deal = o.deal();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    c.arm(bad);
    EXPECT_FALSE(o.run(6.0, c.speeds));
    c.disarm(bad);
    const auto [message, kind] = o.error();
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(o.threads_left(), "");
    ASSERT_TRUE(o.run()) << o.error().first;
    EXPECT_TRUE(results(o) == expected);
    EXPECT_EQ(o.error().first, "") << "a clean run shows no error";
  }
}

// Without threads too, an error the caller's speed callback raises ends the run with it.
TEST(WorkersCashflows, AnErrorOfTheSpeedCallbackFailsARunWithoutThreads) {
  Opened o(0);
  ASSERT_NE(o.h, nullptr);
  g_refused = "P100";
  EXPECT_FALSE(o.run(6.0, &refusing_speeds));
  g_refused.clear();
  const auto [message, kind] = o.error();
  EXPECT_EQ(message.rfind(g_refusal, 0), 0u) << message;
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(o.run(6.0, &refusing_speeds)) << o.error().first;
}

// A run the threads-off decision keeps on the caller's thread (an asset cash-flow override
// callback on the handle) takes no slot and no lock, and drops the frozen assumptions of the
// threaded run before it, which would otherwise stand for its own.
TEST(WorkersCashflows, ARunWithoutThreadsAfterAThreadedRunTakesNoSlot) {
  const GroupBits expected = one_thread_results();
  Opened o(4);
  ASSERT_NE(o.h, nullptr);
  ASSERT_TRUE(o.run()) << o.error().first;
  EXPECT_NE(o.deal()->run.top_cfassump, nullptr);
  o.h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(
      +[](OCMO *, void *) { return int32_t{0}; });
  for (cmo_poolscf *r = o.deal()->pw.copies; r; r = r->next) r->state = CMO_POOLSCF_IDLE;
  ASSERT_TRUE(o.run()) << o.error().first;
  EXPECT_FALSE(o.workers_ran());
  EXPECT_EQ(o.deal()->run.top_cfassump, nullptr);
  EXPECT_EQ(o.threads_left(), "");
  EXPECT_TRUE(results(o) == expected);
}

// A pool speed callback that gives each pool its own speed: each worker takes the speeds the
// callback set for its pool, not those another worker's callback set meanwhile.
TEST(WorkersCashflows, APoolSpeedCallbackSetsTheSpeedsOfItsPool) {
  const GroupBits expected = one_thread_results(6.0, &cpr_by_pool_name);
  ASSERT_FALSE(expected == one_thread_results(6.0));
  for (int32_t n : {2, 8}) {
    SCOPED_TRACE(testing::Message() << n << " workers");
    Opened o(n);
    ASSERT_NE(o.h, nullptr);
    ASSERT_TRUE(o.run(6.0, &cpr_by_pool_name)) << o.error().first;
    EXPECT_TRUE(o.workers_ran());
    EXPECT_TRUE(results(o) == expected);
  }
}

// WORKDEAL's postings are recorded beside the other workers' and applied in order, so the
// bit-identity tests above hold for the recorded postings.
TEST(WorkersCashflows, WorkdealsPostingsAreRecorded) {
  Opened o(8);
  ASSERT_NE(o.h, nullptr);
  ASSERT_TRUE(o.run()) << o.error().first;
  for (const pool *p = o.deal()->run.pools; p; p = p->pi_next)
    EXPECT_TRUE(cm_post_recordable(o.deal(), p, 1)) << p->pi_pnum;
}

// Pools posted at their turn among recorded ones (every third, and the first of each stretch
// of five): the two roads keep one order, with the bits of the run without threads.
bool recorded_but_every_third(const pool *p) {
  const int32_t number = std::atoi(p->pi_pnum + 1);
  return number % 3 != 0 && number % 5 != 1;
}

TEST(WorkersCashflows, PoolsPostedAtTheirTurnAmongRecordedOnesKeepTheOrder) {
  const GroupBits expected = one_thread_results();
  cm_thread_set_post_record_filter(&recorded_but_every_third);
  for (int32_t n : {2, 8}) {
    SCOPED_TRACE(testing::Message() << n << " workers");
    Opened o(n);
    ASSERT_NE(o.h, nullptr);
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(o.run()) << o.error().first;
      EXPECT_TRUE(results(o) == expected) << "round " << round;
      EXPECT_EQ(o.threads_left(), "") << "round " << round;
    }
  }
  cm_thread_set_post_record_filter(nullptr);
}

// The speed callback holds the first pool back while the other workers go on: the postings of
// the pools behind it wait as records (more than a worker may leave waiting, so the workers also
// wait for room), and once it is posted they are applied in order, with the bits of the run
// without threads.
std::string g_slow_pool; // the name of the pool held back

void slow_first_pool(OCMO *h, void *pool_record, int32_t a, int32_t b, int32_t c, double *speeds) {
  if (g_slow_pool == static_cast<pool *>(pool_record)->pi_pnum)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  cpr_by_pool_name(h, pool_record, a, b, c, speeds);
}

TEST(WorkersCashflows, RecordsWaitingForASlowPoolAreAppliedInOrder) {
  const GroupBits expected = one_thread_results(6.0, &cpr_by_pool_name);
  {
    Opened o(0);
    ASSERT_TRUE(o.h && o.run());
    g_slow_pool = o.deal()->run.pools->pi_pnum;
  }
  for (int32_t n : {2, 8}) {
    SCOPED_TRACE(testing::Message() << n << " workers");
    Opened o(n);
    ASSERT_NE(o.h, nullptr);
    ASSERT_TRUE(o.run(6.0, &slow_first_pool)) << o.error().first;
    EXPECT_TRUE(o.workers_ran());
    EXPECT_TRUE(results(o) == expected);
    EXPECT_EQ(o.threads_left(), "");
  }
}

// A failure while the caller's thread binds its slot: the run fails with the message, gives the
// slot and the deal lock back, and the next run is clean.
TEST(WorkersCashflows, AFailedBindOfTheCallersThreadGivesEverythingBack) {
  const GroupBits expected = one_thread_results();
  Opened o(2);
  ASSERT_NE(o.h, nullptr);
  cmo_pool_cf_consumer_fcn &hook = cm_collat_run(o.deal()).ovrd.ipool_cf_fcn;
  hook = [](OCMO *, mb *, int32_t, pool *, int32_t, int32_t) { return int32_t{0}; };
  EXPECT_FALSE(o.run());
  hook = nullptr;
  const auto [message, kind] = o.error();
  EXPECT_EQ(message.find("Loan cash-flow vectors of a bound slot's pool block "
                         "cm_alloc_loancf_vects_mbp is not supported yet"),
            0u)
      << message;
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(o.threads_left(), "");
  ASSERT_TRUE(o.run()) << o.error().first;
  EXPECT_TRUE(o.workers_ran());
  EXPECT_TRUE(results(o) == expected);
}

} // namespace
