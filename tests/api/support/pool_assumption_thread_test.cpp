// A pool's own assumptions in a threaded payment-by-payment run: the update writes the pool's
// copy into the calling thread's assumption copy and the thread's pool block takes it again.
#include <gtest/gtest.h>

#include <thread>

#include "api/ocmo.h"
#include "api/ocmo_cfassum.h"
#include "api/support/pool_assumption_update.h"
#include "collateral/run/run_losses.h"
#include "collateral/run/run_speeds.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "deal/threads/threaded_deal.h"

namespace {

// In a threaded run the update writes the pool's copy into the calling thread's assumption copy
// (its length record makes room for a vector the copy lacked), and the thread's pool block takes
// the speeds and the loss part of it again.
TEST(PoolAssumptionUpdate, AThreadsBlockTakesThePoolsCopy) {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  double speeds[4] = {0.0, 6.0, 8.0, 10.0}, defaults[2] = {0.0, 4.0}, severity[2] = {0.0, 25.0};
  cfassum run{};
  run.cfa_loss_servicer_advance_p_frac = run.cfa_loss_servicer_advance_i_frac = 1.0;
  cfassum *const kept = deal->run.ocmo_cfassump;
  deal->run.ocmo_cfassump = &run;
  deal->hdr.asset_types = {3};
  OCMO h{};
  h.ocmo_cmop = deal;
  pool p{};
  cm_malloc_pi_mb_workp(deal, &p);
  ASSERT_NE(p.run.pi_workp, nullptr);
  cfassum mine = run;
  mine.cfa_n_speeds = 3;
  mine.cfa_vspeeds = speeds;
  mine.cfa_loss_type = 12;
  mine.cfa_loss_n_defaults = mine.cfa_loss_n_severity = 1;
  mine.cfa_loss_vdefaults = defaults;
  mine.cfa_loss_vseverity = severity;
  mine.cfa_loss_recov_lag = 5;
  mine.cfa_loss_servicer_advances = 3;
  cmoi_update_cfassum_pip(&h, &p, &mine, CMO_PIP_SAVE, 0, 0);
  t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  int32_t lag = 0, n_speeds = 0;
  double speed2 = 0.0, default1 = 0.0;
  int frac_mode = 0;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, t.ctrl, 0);
    ASSERT_NE(slot, nullptr);
    cm_thread_connect_cmoth_envp(deal, slot, 0);
    cmoi_update_cfassum_pip(&h, &p, nullptr, CMO_PIP_UPDATE, 2, 0);
    const cfassum *copy = cm_thread_get_cmoth_cfassump(deal)->copy;
    lag = copy->cfa_loss_recov_lag;
    const mb &block = *slot->pool_mbp;
    n_speeds = block.hd.mb_prp_vlen;
    speed2 = block.hd.mb_vprprate ? block.hd.mb_vprprate[2] : -1.0;
    default1 = block.hd.mb_vdefrate ? block.hd.mb_vdefrate[1] : -1.0;
    frac_mode = block.hd.mb_frac_mode;
    cfassum none{};
    cm_load_block_speeds(deal, *slot->pool_mbp, 0, nullptr);
    cm_loss_assumptions_to_block(deal, *slot->pool_mbp, none, true);
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_give_back_envp(deal, t.ctrl, slot);
  });
  worker.join();
  t.ctrl->mode = CMOTH_MODE_OFF;
  deal->run.ocmo_cfassump = kept;
  deal->hdr.asset_types.clear();
  cmombwork_free(deal, &p.run.pi_workp);
  EXPECT_EQ(lag, 5);
  EXPECT_EQ(n_speeds, 3);
  EXPECT_EQ(speed2, 8.0);
  EXPECT_EQ(default1, 4.0);
  EXPECT_EQ(frac_mode, 3);
}

} // namespace
