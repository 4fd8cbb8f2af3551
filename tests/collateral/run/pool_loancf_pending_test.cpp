// Pending loan cash-flow records on a worker copy of WORKDEAL with the pool cash-flow hook set:
// the host's callback, replayed from the records, sees the arguments, block values and status
// word that it sees when it is called directly, although the block has moved on to other pools
// since; the capacity with and without POOL_TO_COLL_SHIFT; a vector the block lacks; a stop
// asked by the callback.
#include "collateral/run/pool_loancf_pending.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "collateral/run/workdeal_open.h"
#include "collateral/run/pool_handover.h"
#include "collateral/run/run_setup.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/pool_worker_list.h"
#include "deal/threads/thread_access.h"

namespace {

// What the host's callback saw in one call: its arguments, the status word of the deal it runs
// for and the block's value of every vector it can read at the period (NaN for a missing one).
struct Seen {
  int32_t pool_no, period, stage;
  const pool *pip;
  std::vector<double> values;
  bool operator==(const Seen &o) const {
    return pool_no == o.pool_no && period == o.period && stage == o.stage && pip == o.pip &&
           values.size() == o.values.size() &&
           std::memcmp(values.data(), o.values.data(), values.size() * sizeof(double)) == 0;
  }
};

struct Host {
  static inline std::vector<Seen> calls;
  static inline cmop deal = nullptr; // the deal whose status word the host reads
  static inline size_t stop_at = 0;  // 1-based call that raises the user's error; 0 none
  static int32_t callback(OCMO *h, mb *block, int32_t pool_no, pool *pip, int32_t period,
                          int32_t) {
    Seen s{pool_no, period, cm_collat_run(deal).ovrd.poolcf_stage, pip, {}};
    auto read = [&](const double *v) { s.values.push_back(v ? v[period] : NAN); };
    for (const mb_vect_row &row : cmo_mb_vects) read(block->*row.field);
    for (const double *v : block->mb_vaddl) read(v);
    read(block->mb_vbalance2);
    read(block->mb_vforb_amt);
    calls.push_back(std::move(s));
    if (calls.size() == stop_at) {
      char text[] = "host stops the replay";
      ERRINFO info{text, 2, 0, 0, nullptr};
      ocmo_raise_errdie(h, &info);
    }
    return 0;
  }
};

// WORKDEAL with two forced pool workers; the tests work on its first copy, whose pool block
// carries one additional vector and one optional vector besides its own.
struct Pending : testing::Test {
  OpenedWorkdeal w{2};
  OCMO *h = w.h;
  cmop copy = nullptr;
  mb *block = nullptr;
  std::vector<pool *> pools;

  void SetUp() override {
    ASSERT_NE(h, nullptr) << w.open_error();
    ASSERT_NE(h->ocmo_cmop->pw.copies, nullptr);
    copy = h->ocmo_cmop->pw.copies->copy;
    ASSERT_EQ(entry([&] { cmo_setup_collat_cf(copy, 1); }), 0) << error();
    block = cm_thread_get_pool_mbp(copy);
    ASSERT_NE(block, nullptr);
    const int32_t n = block->hd.mb_vectsize + CMO_VECT_TAIL;
    block->mb_vaddl[3] = extra_.emplace_back(n).data();
    block->mb_vbalance2 = extra_.emplace_back(n).data();
    for (pool *p = copy->run.pools; p; p = p->pi_next) {
      p->pi_ocmop = nullptr; // the status word is the copy's
      pools.push_back(p);
    }
    Host::calls.clear();
    Host::deal = copy;
    Host::stop_at = 0;
    cm_collat_run(copy).ovrd.ipool_cf_fcn = &Host::callback;
  }
  void TearDown() override {
    if (!h) return;
    block->mb_vaddl[3] = nullptr;
    block->mb_vbalance2 = nullptr;
  }

  template <class F> int entry(F &&f) { return ocmo_entry(h, "OCMO_TEST", std::forward<F>(f)); }
  std::string error() const { return cm_thread_get_cmoerrp(h->ocmo_cmop)->msgbuf; }

  // The block as pool k leaves it: every vector it has holds a value of its own at each period.
  void project(int32_t k) {
    const int32_t n = block->hd.mb_vectsize + CMO_VECT_TAIL;
    for (int32_t i = 0; i < CMO_LOANCF_PEND_NVALUES; ++i)
      if (double *v = cm_loancf_pend_vector(block, i))
        for (int32_t p = 0; p < n; ++p) v[p] = k * 1e6 + i * 1e3 + p + 0.25;
  }

  // Pools 1..n handed period by period (periods 1..3), each under its own status word, as a
  // payment-by-payment worker hands them; the block moves on to the next pool after each.
  void hand_pools(int32_t n) {
    for (int32_t k = 1; k <= n; ++k) {
      project(k);
      cm_collat_run(copy).ovrd.poolcf_stage = 10 + k;
      cm_provide_pool_cashflows(copy, pools[k - 1], block, k, 1, 3, 0);
    }
    cm_collat_run(copy).ovrd.poolcf_stage = 0;
  }

 private:
  std::vector<std::vector<double>> extra_;
};

TEST_F(Pending, TheReplayShowsTheHostWhatTheDirectCallShows) {
  ASSERT_EQ(entry([&] { hand_pools(30); }), 0) << error();
  const std::vector<Seen> direct = Host::calls;
  ASSERT_EQ(direct.size(), 90u);
  Host::calls.clear();

  cm_collat_run(copy).ovrd.poolcf_hook = &cm_thread_poolscf_pool_cashflows_fcn;
  ASSERT_EQ(entry([&] { hand_pools(30); }), 0) << error();
  EXPECT_TRUE(Host::calls.empty()) << "the hook keeps the calls";
  EXPECT_EQ(copy->th.n_loancf_pends, 90);
  project(99); // the worker has moved on
  ASSERT_EQ(entry([&] { cm_thread_flush_poolscf_loancf_pend(copy); }), 0) << error();
  EXPECT_EQ(copy->th.n_loancf_pends, 0);
  ASSERT_EQ(Host::calls.size(), direct.size());
  for (size_t i = 0; i < direct.size(); ++i)
    EXPECT_TRUE(Host::calls[i] == direct[i]) << "call " << i;
  EXPECT_EQ(cm_collat_run(copy).ovrd.poolcf_stage, 0) << "status word put back";

  // The records are reused: a second batch replays the same way.
  Host::calls.clear();
  const cmo_loancf_pend *first = cm_thread_loancf_pend(copy, 0);
  ASSERT_EQ(entry([&] {
              hand_pools(30);
              cm_thread_flush_poolscf_loancf_pend(copy);
            }),
            0)
      << error();
  EXPECT_EQ(cm_thread_loancf_pend(copy, 0), first);
  ASSERT_EQ(Host::calls.size(), direct.size());
  EXPECT_TRUE(Host::calls.back() == direct.back());
}

// 100 records, 112 when pool periods shift to collateral periods (an array of one entry more);
// the record past the capacity is refused before anything is stored.
TEST_F(Pending, CapacityAndTheRecordPastIt) {
  cm_collat_run(copy).ovrd.poolcf_hook = &cm_thread_poolscf_pool_cashflows_fcn;
  for (const auto &c : {std::pair<uint8_t, int32_t>{0, 100}, {1, 112}}) {
    SCOPED_TRACE(testing::Message() << "shift " << int(c.first));
    cm_free_cmop_with_thread(copy); // the records of the case before
    cm_init_cmop_with_thread(copy);
    copy->run.pool_to_coll_shift = c.first;
    project(1);
    int32_t count = 0;
    ASSERT_EQ(entry([&] {
                for (int32_t i = 0; i < c.second; ++i)
                  count = cm_thread_poolscf_pool_cashflows_fcn(copy, block, 1, pools[0], 1, 0);
              }),
              0)
        << error();
    EXPECT_EQ(count, c.second);
    EXPECT_EQ(copy->th.n_loancf_pends_alloc, c.second);
    EXPECT_EQ(copy->th.loancf_pends[c.second], nullptr) << "the entry past the capacity";
    EXPECT_NE(entry([&] { cm_thread_poolscf_pool_cashflows_fcn(copy, block, 2, pools[1], 1, 0); }),
              0);
    EXPECT_NE(error().find(CMO_MSG_LOANCF_PEND_FULL), std::string::npos) << error();
    EXPECT_EQ(copy->th.n_loancf_pends, c.second);
    EXPECT_EQ(cm_thread_loancf_pend(copy, c.second - 1)->pool_no, 1) << "nothing stored";
  }
  copy->run.pool_to_coll_shift = 0;
}

// A vector the block lacks when the record is made holds 0, and the replay writes nothing for
// it: the host finds it missing, and a vector attached after the record keeps its own value.
TEST_F(Pending, AMissingVectorIsKeptAsZeroAndNotWritten) {
  double *balance2 = block->mb_vbalance2;
  block->mb_vbalance2 = nullptr;
  cm_collat_run(copy).ovrd.poolcf_hook = &cm_thread_poolscf_pool_cashflows_fcn;
  ASSERT_EQ(entry([&] { hand_pools(2); }), 0) << error();
  for (int32_t i = 0; i < copy->th.n_loancf_pends; ++i)
    EXPECT_EQ(cm_thread_loancf_pend(copy, i)->values[CMO_MB_NVECTS + CMO_MB_NADDLVECTS + 14], 0.0);
  ASSERT_EQ(entry([&] { cm_thread_flush_poolscf_loancf_pend(copy); }), 0) << error();
  ASSERT_EQ(Host::calls.size(), 6u);
  EXPECT_TRUE(std::isnan(Host::calls[0].values[CMO_MB_NVECTS + CMO_MB_NADDLVECTS]));

  block->mb_vbalance2 = balance2;
  ASSERT_EQ(entry([&] { hand_pools(1); }), 0) << error();
  const double before = balance2[2];
  cm_thread_loancf_pend(copy, 1)->values[CMO_MB_NVECTS + CMO_MB_NADDLVECTS + 14] = 0.0;
  block->mb_vbalance2 = nullptr;
  ASSERT_EQ(entry([&] { cm_thread_flush_poolscf_loancf_pend(copy); }), 0) << error();
  block->mb_vbalance2 = balance2;
  EXPECT_EQ(balance2[2], before);
}

// The host stops on the 3rd of 10 pending records: three calls, no record left, and the user's
// error raised with the host's message.
TEST_F(Pending, AStopAskedOnTheThirdRecordDropsTheRest) {
  cm_collat_run(copy).ovrd.poolcf_hook = &cm_thread_poolscf_pool_cashflows_fcn;
  project(1);
  ASSERT_EQ(entry([&] {
              for (int32_t p = 1; p <= 10; ++p)
                cm_thread_poolscf_pool_cashflows_fcn(copy, block, 1, pools[0], p, 0);
            }),
            0);
  Host::stop_at = 3;
  EXPECT_NE(entry([&] { cm_thread_flush_poolscf_loancf_pend(copy); }), 0);
  EXPECT_EQ(Host::calls.size(), 3u);
  EXPECT_EQ(copy->th.n_loancf_pends, 0);
  EXPECT_NE(error().find("host stops the replay"), std::string::npos) << error();
}

} // namespace
