// A pool's own assumptions in a payment-by-payment run: the save keeps a copy with the pool's
// work record and the standard variables' per-pool overrides with the pool; the update writes
// the copy back for one month (scalars whole, each period vector's entry of that month) and
// turns off overrides the pool holds no copy of; the misuses are fatal with their messages.
#include "api/support/pool_assumption_update.h"

#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cfassum.h"
#include "deal/errors/error_frame.h"
#include "deal/items/definevar.h"
#include "deal/items/pool_stdvar_copies.h"
#include "deal/items/pools.h"
#include "deal/runstate/loan_work.h"
#include "deal/threads/thread_access.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/api/support";

struct PoolCopy : OpenedDeal {
  pool *pip = nullptr;
  PoolCopy() : OpenedDeal("BALLOON", kDir + " " + kDir) {
    if (!h) return;
    pip = deal()->run.pools;
    cm_malloc_pi_mb_workp(deal(), pip);
  }
  // The message of the error the call raised, up to the position the error record adds; empty
  // when none was raised.
  std::string raised(int32_t mode, cfassum *a, pool *p) {
    cmoerrp e = cm_thread_get_cmoerrp(deal());
    if (!cm_run_in_frame(e, [&] { cmoi_update_cfassum_pip(h, p, a, mode, 1, 0); })) return "";
    const std::string text = e->msgbuf;
    return text.substr(0, text.find(", (at time"));
  }
};

// Saved before the caller's function changed the run's assumptions, the copy puts back the
// scalars and the month's speed; the other months' entries stay as the caller left them.
TEST(PoolAssumptionUpdate, TheCopyComesBackForTheMonth) {
  PoolCopy d;
  ASSERT_NE(d.pip, nullptr) << d.last_error();
  ASSERT_NE(d.pip->run.pi_workp, nullptr);
  double speeds[4] = {0.0, 6.0, 8.0, 10.0};
  cfassum a = d.h->ocmo_cfassum;
  a.cfa_n_speeds = 3;
  a.cfa_vspeeds = speeds;
  a.cfa_loss_recov_lag = 6;
  cmoi_update_cfassum_pip(d.h, d.pip, &a, CMO_PIP_SAVE, 0, 0);
  const cfassum *kept = d.pip->run.pi_workp->w_cfassump;
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept->cfa_vspeeds, speeds) << "a copy of its own";
  a.cfa_loss_recov_lag = 9;
  speeds[2] = speeds[3] = 50.0;
  cmoi_update_cfassum_pip(d.h, d.pip, &a, CMO_PIP_UPDATE, 2, 0);
  EXPECT_EQ(a.cfa_loss_recov_lag, 6);
  EXPECT_EQ(speeds[2], 8.0) << "the month's entry";
  EXPECT_EQ(speeds[3], 50.0) << "another month's entry";
  EXPECT_EQ(d.raised(CMO_PIP_SAVE, &a, d.pip), "") << "level 0: a second save replaces the copy";
  EXPECT_NE(d.pip->run.pi_workp->w_cfassump, nullptr);
}

TEST(PoolAssumptionUpdate, MisusesAreFatal) {
  PoolCopy d;
  ASSERT_NE(d.pip, nullptr) << d.last_error();
  cfassum a = d.h->ocmo_cfassum;
  EXPECT_EQ(d.raised(CMO_PIP_UPDATE, &a, d.pip), CMO_MSG_PIP_NO_COPY);
  EXPECT_EQ(d.raised(CMO_PIP_SAVE, &a, nullptr), CMO_MSG_PIP_NULL);
  EXPECT_EQ(d.raised(2, &a, d.pip), CMO_MSG_PIP_BAD_MODE);
  mb_work *w = d.pip->run.pi_workp;
  d.pip->run.pi_workp = nullptr;
  EXPECT_EQ(d.raised(CMO_PIP_SAVE, &a, d.pip),
            "Saving a pool's assumptions without a work record is not supported yet");
  d.pip->run.pi_workp = w;
}

// A variable overridden per collateral asset leaves its override with the pool at the save and
// loses it at the restore for a pool that holds no copy; a marked pool copy stays as it is; a
// variable overridden by callers only is not touched.
TEST(PoolAssumptionUpdate, StandardVariableOverridesStayWithThePool) {
  PoolCopy d;
  ASSERT_NE(d.pip, nullptr) << d.last_error();
  cmop deal = d.deal();
  double values[3] = {0.0, 1.5, 2.5};
  definevar per_asset{}, by_caller{};
  per_asset.std_override = 2;
  per_asset.std_type = 7;
  per_asset.group = 1;
  per_asset.std_n_override = 2;
  per_asset.std_v_override = values;
  by_caller = per_asset;
  by_caller.std_override = 1;
  by_caller.std_type = 8;
  per_asset.next_std = &by_caller;
  definevar *const kept = deal->cmo_standardvars;
  deal->cmo_standardvars = &per_asset;

  cm_save_standardvar_assum(deal, d.pip);
  const pool_stdvar_copy *e = cm_find_pool_stdvar_copy(d.pip, 7, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->n, 2);
  EXPECT_NE(e->v, values);
  EXPECT_EQ(e->v[2], 2.5);
  EXPECT_EQ(cm_find_pool_stdvar_copy(d.pip, 8, 1), nullptr) << "overridden by callers only";

  pool other{};
  cm_restore_standardvar_assum(deal, &other);
  EXPECT_EQ(per_asset.std_n_override, 0) << "the other pool holds no copy";
  EXPECT_EQ(by_caller.std_n_override, 2);

  cm_save_standardvar_assum(deal, d.pip);
  EXPECT_EQ(cm_find_pool_stdvar_copy(d.pip, 7, 1), nullptr) << "no override: the copy goes";
  cm_put_pool_stdvar_copy(deal, d.pip, 7, 1, 2, values)->mark = 1;
  cm_save_standardvar_assum(deal, d.pip);
  EXPECT_NE(cm_find_pool_stdvar_copy(d.pip, 7, 1), nullptr) << "a marked copy stays";
  per_asset.std_n_override = 2;
  cm_restore_standardvar_assum(deal, d.pip);
  EXPECT_EQ(per_asset.std_n_override, 2) << "the pool holds a copy";
  deal->cmo_standardvars = kept;
}

} // namespace
