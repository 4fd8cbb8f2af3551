// The whole cash-flow run of a deal on pool workers: WORKVARS (WORKDEAL's 240 pools in four
// groups, some paid down, with collateral define-variables of every accumulation kind) run
// through ocmo_cashflows without threads and with 1, 2, 4 and 8 forced pool workers, twice each,
// every pool at a speed of its own that the caller's speed callback sets: every tranche record,
// group vector, define-variable value and per-tranche result of the handle keeps the bits of the
// run without threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/group_bits.h"
#include "collateral/run/workdeal_open.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/threads/pool_worker_list.h"
#include "payment/interest/tranche_store.h"

namespace {

// Each pool at a CPR of its own, by its number (P1 .. P240); on the workers' threads the run
// serialises the calls.
std::atomic<int32_t> g_speed_calls{0};
void speed_by_pool(OCMO *, void *pool_record, int32_t, int32_t, int32_t, double *speeds) {
  ++g_speed_calls;
  const auto *p = static_cast<const pool *>(pool_record);
  speeds[1] = 2.0 + std::atoi(p->pi_pnum + 1) % 13;
}

// Everything a run leaves for the caller, as bits.
struct RunBits {
  GroupBits groups;
  std::vector<double> amounts; // tranche records, define-variable values, handle balances
  std::vector<int32_t> marks;  // the handle's period markers
  bool operator==(const RunBits &o) const {
    return groups == o.groups && marks == o.marks && amounts.size() == o.amounts.size() &&
           std::memcmp(amounts.data(), o.amounts.data(), amounts.size() * sizeof(double)) == 0;
  }
};

RunBits bits_after_run(OCMO *h) {
  cmop deal = h->ocmo_cmop;
  RunBits b;
  b.groups = bits_of(deal, deal->clock.endper);
  for (int32_t t = 1; t <= h->ocmo_ntranches; ++t) {
    for (int32_t per = deal->clock.startper - 1; per <= deal->clock.endper; ++per) {
      cm_read_tranche_extended(deal, t, per, 1.0, 0);
      b.amounts.insert(b.amounts.end(), std::begin(deal->store.dskio_rec),
                       std::end(deal->store.dskio_rec));
    }
    b.amounts.push_back(h->ocmo_tr_start_bal[t]);
    b.amounts.push_back(h->ocmo_tr_accrued[t]);
    for (const int32_t *v : {h->ocmo_tr_vfirst_per, h->ocmo_tr_vlast_prin_per,
                             h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_cf_per,
                             h->ocmo_tr_vlast_prin_dealper, h->ocmo_tr_vlast_int_dealper})
      b.marks.push_back(v[t]);
  }
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT && dv->vvals)
      b.amounts.insert(b.amounts.end(), dv->vvals, dv->vvals + deal->vect_len + 1);
  return b;
}

// One whole run of the opened deal; the run's error message when it failed.
std::string run(OpenedWorkdeal &w) {
  double speeds[2] = {0.0, 6.0};
  g_speed_calls = 0;
  w.h->ocmo_run_stage = 0;
  ocmo_cashflows(w.h, 0, OCMOSPDT_CPR, 1, speeds, &speed_by_pool, nullptr, OCMOCFS_MEMSTORE,
                 nullptr);
  if (w.h->ocmo_run_stage == 4) return g_speed_calls > 0 ? "" : "the speed callback was not called";
  ERRINFO *info = ocmo_errinfo(w.h);
  if (!info) return "failed without a message";
  std::free(info->errfile);
  return info->errmsg ? info->errmsg : "failed without a message";
}

TEST(PoolWorkersCashflows, EveryResultHasTheBitsOfTheRunWithoutThreads) {
  RunBits expected;
  {
    OpenedWorkdeal w(0, "WORKVARS");
    ASSERT_NE(w.h, nullptr) << w.open_error();
    ASSERT_EQ(run(w), "");
    expected = bits_after_run(w.h);
  }
  ASSERT_FALSE(expected.amounts.empty());
  for (int32_t n : {1, 2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << n << " workers");
    OpenedWorkdeal w(n, "WORKVARS");
    ASSERT_NE(w.h, nullptr) << w.open_error();
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(run(w), "") << "round " << round;
      EXPECT_TRUE(bits_after_run(w.h) == expected) << "round " << round;
      bool collected = false; // the pools ran on the workers, not on the caller's thread
      for (cmo_poolscf *r = w.deal()->pw.copies; r; r = r->next)
        collected = collected || r->state == CMO_POOLSCF_COLLECTED;
      EXPECT_TRUE(collected) << "round " << round;
    }
  }
}

} // namespace
