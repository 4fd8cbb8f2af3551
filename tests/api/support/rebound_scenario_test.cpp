// The blocks of pool workers: a worker that binds its slot again during a threaded cash-flow
// run takes the scenario's per-pool settings through the function a run's start installs.
#include <gtest/gtest.h>

#include <thread>

#include "api/ocmo_cfassum.h"
#include "api/support/pool_speeds.h"
#include "collateral/run/run_losses.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "deal/threads/threaded_deal.h"

namespace {

// A worker that binds its slot again during a threaded cash-flow run (keep 1) hands the
// scenario's per-pool settings to its own deal and to the slot's pool block, through the
// function the run's start installs.
TEST(ReboundScenario, WorkerBlockTakesTheSettings) {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  ASSERT_TRUE(cm_cf_set_pool_speeds(deal)); // a deal without a handle: only the installation
  double draws[2] = {0.0, 10.0}, defaults[2] = {0.0, 4.0}, severity[2] = {0.0, 25.0};
  double delinq[2] = {0.0, 3.0};
  cfassum cfa{};
  cfa.cfa_draw_n_rates = 1;
  cfa.cfa_draw_vrates = draws;
  cfa.cfa_loss_type = 12;
  cfa.cfa_loss_n_defaults = cfa.cfa_loss_n_severity = 1;
  cfa.cfa_loss_vdefaults = defaults;
  cfa.cfa_loss_vseverity = severity;
  cfa.cfa_loss_recov_lag = 3;
  cfa.cfa_loss_servicer_advance_p_frac = cfa.cfa_loss_servicer_advance_i_frac = 1.0;
  cfa.cfa_n_delinq_rates = 1;
  cfa.cfa_vdelinq_rates = delinq;
  cfassum *const saved = deal->run.ocmo_cfassump;
  deal->run.ocmo_cfassump = &cfa;
  t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  int16_t lag = 0;
  int32_t def_vlen = 0, n_delinq = 0;
  double first_default = 0;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, t.ctrl, 0);
    ASSERT_NE(slot, nullptr);
    cm_thread_connect_cmoth_envp(deal, slot, 0);
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_connect_cmoth_envp(deal, slot, 1);
    const mb &block = *slot->pool_mbp;
    lag = block.hd.mb_rec_lag;
    def_vlen = block.hd.mb_def_vlen;
    first_default = block.hd.mb_vdefrate ? block.hd.mb_vdefrate[1] : -1;
    n_delinq = deal->run.cfa_n_delinq_rates;
    cm_loss_assumptions_to_block(deal, *slot->pool_mbp, cfassum{}, true);
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_give_back_envp(deal, t.ctrl, slot);
  });
  worker.join();
  t.ctrl->mode = CMOTH_MODE_OFF;
  deal->run.ocmo_cfassump = saved;
  EXPECT_EQ(lag, 3);
  EXPECT_EQ(def_vlen, 1);
  EXPECT_EQ(first_default, 4.0);
  EXPECT_EQ(n_delinq, 1);
}

} // namespace
