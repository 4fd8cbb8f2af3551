// LOSSRUN2 (two level-pay pools under a class tree) run through the public cash-flow run with a
// 12 % CDR and 40 % severity, liquidated a year later: on 1 and 2 forced pool workers every
// collateral group vector and every tranche period record has the bits of the run without
// threads, so the workers' pool blocks default and lose exactly as the caller's thread does.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/loss_assumptions.h"
#include "api/handle/open_fixture.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/group_bits.h"
#include "collateral/run/pool_workers.h"
#include "deal/record/deal.h"
#include "deal/threads/pool_worker_list.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/collateral/workers";

// LOSSRUN2 opened with `workers` pool workers forced on (0: no threads), run once at 6 CPR with
// the losses; its results, or an error text.
struct LossRun {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = nullptr;
  LossAssumptions losses;
  explicit LossRun(int32_t workers) {
    if (workers > 0) {
      s.ocmomisc_alteruse.altu_v_max_threads[2] = 10000 + workers;
      s.ocmomisc_alteruse.altu_v_max_threads[3] = 10000 + workers;
    }
    const std::string dirs = kDir + " " + kDir;
    h = ocmo_deal(&s, dirs.c_str(), "LOSSWORK", 0, 0, 0, 0, nullptr, nullptr);
    if (!h) return;
    h->ocmo_return_if_error = 1;
    losses.apply(h);
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
  ~LossRun() { ocmo_free(&h); }
  LossRun(const LossRun &) = delete;
  LossRun &operator=(const LossRun &) = delete;
  bool ran() const { return h && h->ocmo_run_stage == 4; }
  std::string error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
  // Whether the run handed its pools to the workers (only they collect a copy).
  bool workers_ran() const {
    for (const cmo_poolscf *r = h->ocmo_cmop->pw.copies; r; r = r->next)
      if (r->state == CMO_POOLSCF_COLLECTED) return true;
    return false;
  }
  GroupBits results() const {
    cmop deal = h->ocmo_cmop;
    GroupBits b = bits_of(deal, deal->clock.endper);
    for (int32_t t = 0; t <= h->ocmo_max_trancheno; ++t)
      for (int32_t per = deal->clock.startper; per <= deal->clock.endper; ++per) {
        cm_read_tranche_extended(deal, t, per, 1.0, 0);
        add_vector(b, deal->store.dskio_rec, CMO_DSKIO_NFLDS);
      }
    return b;
  }
};

TEST(WorkersLosses, WorkersDefaultAndLoseAsTheRunWithoutThreads) {
  LossRun alone(0);
  ASSERT_TRUE(alone.ran()) << alone.error();
  const double *lost = alone.h->ocmo_cmop->v_groups[0]->run.gp_mb.mb_vlossprincipal;
  ASSERT_NE(lost, nullptr);
  EXPECT_GT(lost[13], 0.0) << "the first defaults liquidate a year later";
  const GroupBits expected = alone.results();
  for (int32_t n : {1, 2}) {
    SCOPED_TRACE(testing::Message() << n << " workers");
    LossRun threaded(n);
    ASSERT_TRUE(threaded.ran()) << threaded.error();
    EXPECT_TRUE(threaded.workers_ran());
    const double *threaded_lost = threaded.h->ocmo_cmop->v_groups[0]->run.gp_mb.mb_vlossprincipal;
    ASSERT_NE(threaded_lost, nullptr);
    EXPECT_EQ(threaded_lost[13], lost[13]) << "the loss a year after the first defaults";
    EXPECT_TRUE(threaded.results() == expected);
  }
}

} // namespace
